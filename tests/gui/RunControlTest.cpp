#include "gui/WindowFixture.h"
