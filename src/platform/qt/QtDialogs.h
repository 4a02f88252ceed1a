/*
 * Serves two interfaces, message boxes and file picking, from one object, so both share a single
 * owner window as the parent of their dialogs.
 */
#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/Dialogs.h"
#include "platform/FilePicker.h"

// Message boxes, questions and file dialogs, centred on the main window.
class QtDialogs : public Dialogs, public FilePicker {
public:
    // May be called after construction; until then the dialogs open without a parent.
    void setOwner(QWidget* owner) { owner_ = owner; }

    void message(const std::string& text, const std::string& caption) override;
    bool ask(const std::string& text, const std::string& caption) override;
    std::optional<int> askNumber(const std::string& text, const std::string& caption, int value,
                                 int lowest, int highest) override;
    void beep() override;

    std::vector<std::string> pickFilesToOpen(const std::string& caption, const std::string& folder,
                                             bool several) override;
    std::optional<std::string> pickFileToSave(const std::string& caption,
                                              const std::string& suggestedPath) override;

private:
    void giveFocusBack();

    // Does not own the window, and turns null by itself when the window is destroyed.
    QPointer<QWidget> owner_;
};
