/*
 * Drives a scan from timer ticks: a tick waits until the browser stands on the member page of the
 * chosen group, then scrolls, reads the rows, writes the files and stops the scan timers. The
 * details workbook is written through a future, so its result has to be collected later with
 * workbookProblem. Waiting and converting can let window events run, so the code asks again after
 * such steps whether the window is closing.
 */
#include "extract/Scanner.h"

#include "Settings.h"
#include "extract/DetailsWorkbook.h"
#include "extract/MemberDetails.h"
#include "extract/MemberLists.h"
#include "extract/ResultWriter.h"
#include "platform/AwaitAnswer.h"
#include "platform/FilePath.h"
#include "platform/qt/FieldText.h"

namespace {

// How long the page may take to hand over its member rows.
constexpr int kPageReadLimitMs = 10000;
constexpr std::int64_t kIdleFinishPeriodMs = 1000;

// An empty part is found in any text, so the tick checks the group number before searching the
// address for it.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

Scanner::Scanner(Fields fields, Timers timers, Browser& browser, Clock& clock,
                 const WindowLife& life, std::string appFolder, std::function<void()> scrollWait)
    : fields_(fields),
      timers_(timers),
      browser_(browser),
      clock_(clock),
      life_(life),
      appFolder_(std::move(appFolder)),
      scrollWait_(std::move(scrollWait)) {}

void Scanner::Timer4Tick() {
    const std::string versionName = text(fields_.Text3);
    const ScanVariant variant = scanVariantFor(versionName);
    // Staged files are always group-named, so the version name picks the form only for the record
    // variant.
    const NameForm form =
        variant == ScanVariant::Staged ? NameForm::GroupNamed : nameFormFor(versionName);
    const std::string url = browser_.locationUrl();
    const std::string number = text(fields_.Combo1);
    if (!(contains(url, "member.html") && isGroupNumber(number) && contains(url, number))) {
        if (variant == ScanVariant::Staged) {
            timers_.Timer2.setEnabled(true);
            timers_.Timer2.setInterval(1);
        }
        const std::int64_t now = clock_.nowMs();
        // A negative time means no idle step has run yet, so the first one runs at once. After a
        // step at 5000 ms, a tick at 5900 does nothing and one at 6000 runs again. The time is
        // stored before the step, because the conversion lets events run and another tick may
        // arrive meanwhile.
        if (lastIdleFinish_ < 0 || now - lastIdleFinish_ >= kIdleFinishPeriodMs) {
            lastIdleFinish_ = now;
            finishingStep(variant, {}, {});
        }
        return;
    }

    scrollWait_();
    if (life_.closing()) {
        return;
    }
    if (variant == ScanVariant::Record) {
        timers_.Timer2.setEnabled(true);
        timers_.Timer2.setInterval(1);
    }
    // No answer within the limit leaves an empty table; a closing window ends the wait too, and
    // the check below then returns before any file is written.
    const MemberTable table =
        awaitAnswer<MemberTable>(
            clock_, kPageReadLimitMs, [this](auto answer) { browser_.readMemberRows(answer); },
            [this] { return life_.closing(); })
            .value_or(MemberTable{});
    const MemberRows& rows = table.rows;
    if (life_.closing()) {
        return;
    }

    // The page reader keeps the fields in step with the page; should the number no longer be
    // one, the files keep the number the page was checked against.
    std::string groupNumber = text(fields_.Combo1);
    if (!isGroupNumber(groupNumber)) {
        groupNumber = number;
    }
    const ResultTarget target{appFolder_, form, text(fields_.Combo2), groupNumber};
    const ScanLists lists = buildScanLists(rows, variant, kMailSuffix);
    if (variant == ScanVariant::Staged) {
        writeStagedResults(target, lists, kMailSuffix);
    } else {
        writeRecordResults(target, lists);
    }
    // Either policy, so that the workbook is still written, on the first wait for it, where no
    // thread can be started.
    workbook_ = std::async(
        std::launch::async | std::launch::deferred,
        [path = pathFromUtf8(resultPath(appFolder_, FileRole::DetailsWorkbook, form,
                                        target.groupName, target.groupNumber)),
         details = buildMemberDetails(table)] { return writeDetailsWorkbook(path, details); });
    // Comes before the finishing step, whose conversion processes pending events: with Timer4
    // still on, a new tick could start the same scan again.
    endRun();
    finishingStep(variant,
                  resultFileName(FileRole::RecordCard, form, target.groupName, target.groupNumber),
                  rows);
}

void Scanner::finishWorkbook() {
    // get() empties the future, so a second call skips this and keeps the stored result. It blocks
    // until the workbook is written, or writes it here if the task was deferred.
    if (workbook_.valid()) {
        workbookProblem_ = workbook_.get();
    }
}

std::string Scanner::workbookProblem() {
    finishWorkbook();
    return workbookProblem_;
}

void Scanner::endRun() {
    timers_.Timer1.setEnabled(false);
    timers_.Timer5.setEnabled(true);
    timers_.Timer5.setInterval(1);
    timers_.Timer4.setEnabled(false);
}

void Scanner::finishingStep(ScanVariant variant, const std::string& currentCard,
                            const MemberRows& rows) {
    if (variant == ScanVariant::Staged) {
        renameSheets();
        timers_.Timer2.setEnabled(true);
        timers_.Timer2.setInterval(1);
        return;
    }
    // An idle tick names no current card, so each card file is then converted from its text on
    // disk. After a scan, the named card uses the rows just read. Returning false on closing stops
    // the conversion after the file in hand.
    convertCardFolder(appFolder_, currentCard, rows, kMailSuffix, [this] {
        clock_.processPending();
        return !life_.closing();
    });
}

// A sheet whose ".xls" name is taken keeps its ".txt" name, so repeating this on idle ticks
// overwrites nothing.
void Scanner::renameSheets() {
    for (const std::string_view folder : {kEmailSheetFolder, kNumberSheetFolder}) {
        renameSheetsToXls(pathFromUtf8(joinUnder(appFolder_, folder)));
    }
}
