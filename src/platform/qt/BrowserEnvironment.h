#pragma once

// Sets up what the embedded browser needs before the application object exists.
void prepareBrowserEnvironment();
