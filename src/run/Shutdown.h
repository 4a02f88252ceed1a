#pragma once

#include <functional>
#include <string>

#include "platform/Dialogs.h"
#include "platform/WindowLife.h"

class BoxQueue;
class ExtractionRun;
class GroupReader;
class SavedGroupList;

// What closing the main window does, whatever closes it: its close box, 退出, the user logging
// off or an exit signal. Closing is never refused and runs once, in this order:
// 1. The group list is saved. A list that could not be saved is said at once, since the run's
//    boxes stop with the window: in a box when the user closes the window, and on standard
//    error when an exit signal does, as nobody may be there to close a box and the system
//    waits for the program to end.
// 2. The window's life ends: whatever watches it (the batch, the file commands, the answers of
//    the page) acts no more.
// 3. The page's group is no longer read, and the boxes not yet shown are dropped.
// 4. The run ends, its workbook done, so that no file is written after the window has gone.
// 5. The staging folders are removed with their content.
// 6. The program's other windows close.
class Shutdown {
public:
    struct Parts {
        WindowLife& life;
        SavedGroupList& groupList;
        GroupReader& groupReader;
        BoxQueue& boxes;
        ExtractionRun& run;
        Dialogs& dialogs;
        std::string appFolder;
        // Closes every window of the program that is still open, the main window aside.
        std::function<void()> closeOtherWindows;
        // Prints a line on standard error.
        std::function<void(const std::string&)> printProblem;
    };

    // Who closes the window.
    enum class Closer { User, ExitSignal };

    explicit Shutdown(Parts parts);

    // The window closes; nothing while it is closing already.
    void windowClosing(Closer closer = Closer::User);

private:
    Parts parts_;
};
