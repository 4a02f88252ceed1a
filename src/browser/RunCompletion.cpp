// The end of a run: the report, then back to group selection.
#include <QComboBox>
#include <QProgressBar>

#include "app/Form1.h"
#include "browser/RunRules.h"

void Form1::Timer5Tick() {
    if (ProgressBar1->value() != 100) {
        return;
    }
    env_.dialogs.message(completionReport(env_.appFolder, text(Combo3)), "提示");
    if (closing_) {
        return;
    }
    env_.browser.navigate(env_.memberPageUrl);
    showProgress(kReadyPrefix, 0);
    Timer1->setEnabled(false);
    Timer2->setEnabled(false);
    Timer3->setEnabled(true);
    Timer5->setEnabled(false);
}
