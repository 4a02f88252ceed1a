// The scanner: waits for the group's member page, lets it load every member, then hands the
// page to the writer and ends the run.
#include <QComboBox>
#include <QLineEdit>

#include "app/Form1.h"

void Form1::Timer4Tick() {
    const std::string versionName = Text3->text().toStdString();
    const ScanVariant variant = scanVariantFor(versionName);
    const std::string url = env_.browser.locationUrl();
    const std::string number = text(Combo1);
    const bool onGroupPage = url.find("member.html") != std::string::npos && !number.empty() &&
                             url.find(number) != std::string::npos;
    if (!onGroupPage) {
        finishingStep(variant);
        return;
    }
    ScrollWait();
    if (closing_) {
        return;
    }
    if (variant == ScanVariant::Record) {
        Timer2->setEnabled(true);
        Timer2->setInterval(1);
    }
    // Reading the member tables and writing the result files come here.
    endRun();
    finishingStep(variant);
}

void Form1::endRun() {
    Timer1->setEnabled(false);
    Timer5->setEnabled(true);
    Timer5->setInterval(1);
    Timer4->setEnabled(false);
}

void Form1::finishingStep(ScanVariant variant) {
    // The sheet conversion and the renaming of the sheets come here.
    if (variant == ScanVariant::Staged) {
        Timer2->setEnabled(true);
        Timer2->setInterval(1);
    }
}
