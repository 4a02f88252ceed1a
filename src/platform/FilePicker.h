#pragma once

#include <optional>
#include <string>
#include <vector>

// The desktop's file dialogs. Paths are UTF-8.
class FilePicker {
public:
    virtual ~FilePicker() = default;

    // Lets the user pick one file, or several when `several` holds, starting in `folder`.
    // Empty when the user cancels.
    virtual std::vector<std::string> pickFilesToOpen(const std::string& caption,
                                                     const std::string& folder, bool several) = 0;
    // Lets the user name a file to write, starting at `suggestedPath`; nothing when cancelled.
    virtual std::optional<std::string> pickFileToSave(const std::string& caption,
                                                      const std::string& suggestedPath) = 0;
};
