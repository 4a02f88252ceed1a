#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/Dialogs.h"

class QtDialogs : public Dialogs {
public:
    // Boxes are centred on this window.
    void setOwner(QWidget* owner) { owner_ = owner; }

    void message(const std::string& text, const std::string& caption) override;
    void beep() override;

private:
    QPointer<QWidget> owner_;
};
