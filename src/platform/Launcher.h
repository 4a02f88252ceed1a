#pragma once

#include <string>
#include <vector>

// Starts programs and hands files, folders and web addresses to the desktop's default handler.
// Every call takes its arguments as a list: nothing ever goes through a shell, so no name or
// address can change what is run.
class Launcher {
public:
    virtual ~Launcher() = default;

    // Starts `program` with `arguments` and does not wait for it; false when it could not start.
    virtual bool launch(const std::string& program, const std::vector<std::string>& arguments) = 0;
    // Shows the folder in the desktop's file manager.
    virtual bool openFolder(const std::string& path) = 0;
    // Opens the file with the application the desktop has for its kind (a text editor for .txt).
    virtual bool openFile(const std::string& path) = 0;
    // Opens a text file of the program's (an address list, a merge) for the user to read: in
    // Notepad on Windows, with the desktop's text editor elsewhere.
    virtual bool openTextFile(const std::string& path) = 0;
    // Opens the address in the user's default web browser.
    virtual bool openUrl(const std::string& url) = 0;
};
