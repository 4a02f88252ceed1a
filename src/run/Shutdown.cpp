#include "run/Shutdown.h"

#include "results/ResultStore.h"
#include "run/BoxQueue.h"
#include "run/ExtractionRun.h"
#include "run/GroupReader.h"
#include "run/SavedGroupList.h"

Shutdown::Shutdown(Parts parts) : parts_(std::move(parts)) {}

void Shutdown::windowClosing(Closer closer) {
    if (parts_.life.closing()) {
        return;
    }
    if (const std::optional<RunMessage> notSaved = parts_.groupList.save()) {
        if (closer == Closer::ExitSignal && parts_.printProblem) {
            parts_.printProblem("orvanta: " + notSaved->text);
        } else {
            parts_.dialogs.message(notSaved->text, notSaved->caption);
        }
    }
    parts_.life.close();
    parts_.groupReader.stop();
    parts_.boxes.stop();
    parts_.run.windowClosed();
    removeStagingFolders(parts_.appFolder);
    if (parts_.closeOtherWindows) {
        parts_.closeOtherWindows();
    }
}
