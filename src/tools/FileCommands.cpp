/*
 * Carries out the file commands of two menus: it reads address files, merges, converts or splits
 * them, writes the results and offers to open them. A long command first asks refuseWhileRunning
 * and then holds a Run until it returns; the Run keeps running_ set, lets events in and moves
 * writing to a worker thread. Those events may close the window, so an empty optional from
 * mergeFiles or Run::replaceFile, or false from pump, means returning without touching the object
 * again. Commands that merely open a folder or file take no Run.
 */
#include "tools/FileCommands.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <future>
#include <memory>

#include "Settings.h"
#include "extract/ResultStore.h"
#include "platform/FilePath.h"
#include "platform/FileReplace.h"
#include "tools/AddressText.h"
#include "tools/FolderFiles.h"

namespace {

constexpr std::string_view kMergedFileName = "AllEmail.txt";
constexpr std::string_view kQuestionCaption = "提示";

std::string inQuotes(std::string_view name) {
    return "“" + std::string(name) + "”";
}

// Lines of a message box are joined by a lone CR.
std::string nameList(std::string_view heading, const std::vector<std::string>& names) {
    if (names.empty()) {
        return {};
    }
    std::string text = "\r" + std::string(heading);
    for (const std::string& name : names) {
        text += "\r" + name;
    }
    return text;
}

// The text ends in a question, so it belongs in confirm and not in inform.
std::string mergeReport(const EmailMerge& merge, const std::vector<std::string>& unreadable) {
    std::string text = "合并完成，共合并" + std::to_string(merge.mergedCount()) + "个邮箱。";
    if (merge.removedCount() > 0) {
        text += "已自动为你去除了" + std::to_string(merge.removedCount()) + "个重复的邮箱。";
    } else {
        text += "没有发现重复的邮箱。";
    }
    text += nameList("以下文件无法读取，已跳过：", unreadable);
    return text + "\r是否直接打开合并的文件？";
}

}  // namespace

// One run of a command: marks the commands as running, shows the hourglass while asked to, and
// lets events run. Once the window is closing it touches nothing, as the window may be gone.
class FileCommands::Run {
public:
    // Sets running_ without testing it, so refuseWhileRunning must have been asked first. The
    // closing flag is held through a shared pointer and stays readable even when the FileCommands
    // object is gone.
    explicit Run(FileCommands& commands)
        : commands_(commands),
          closing_(commands.life_.token()),
          lastPump_(commands.clock_.nowMs()) {
        commands_.running_ = true;
    }
    ~Run() {
        // After closing, commands_ may refer to a destroyed object, so neither the hourglass nor
        // running_ is touched.
        if (*closing_) {
            return;
        }
        busy(false);
        commands_.running_ = false;
    }
    // A copy would clear running_ when it is destroyed, while the command is still at work.
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    void busy(bool on) {
        // The callback runs on a change of state only, so busy(false) may be repeated freely, as
        // the destructor does after a command has already switched it off.
        if (on != busy_ && commands_.showBusy_) {
            commands_.showBusy_(on);
        }
        busy_ = on;
    }
    // False once the window is closing: the command must return at once.
    bool pump() {
        // Handlers run inside this call and may close the window, so the flag is tested before
        // commands_ is used again.
        commands_.clock_.processPending();
        if (*closing_) {
            return false;
        }
        // The time is taken after the events have run, so their own duration does not use up the
        // next interval.
        lastPump_ = commands_.clock_.nowMs();
        return true;
    }
    // With the last pump at 1000 ms, a call at 1010 returns true at once and a call at 1015 pumps.
    bool pumpIfDue() { return commands_.clock_.nowMs() - lastPump_ < kPumpIntervalMs || pump(); }
    // Writes on a worker thread, letting events run meanwhile, as flushing a large file to a slow
    // disk can take longer than the window may wait. Nothing when the window closed meanwhile.
    std::optional<bool> replaceFile(const std::string& path, std::string_view bytes) {
        // The result is negated because the free function's value tests true on failure, while
        // callers here expect true for a finished write. The lambda captures path and bytes by
        // reference, so both must live until the worker has ended.
        auto writing = std::async(std::launch::async,
                                  [&] { return !::replaceFile(pathFromUtf8(path), bytes); });
        // Waits for what is left of the interval: 4 ms after the last pump gives 11 ms, and 20 ms
        // after it gives -5, raised to 1 so that the loop does not spin.
        const auto untilDue = [this] {
            return std::chrono::milliseconds(std::clamp<std::int64_t>(
                kPumpIntervalMs - (commands_.clock_.nowMs() - lastPump_), 1, kPumpIntervalMs));
        };
        while (writing.wait_for(untilDue()) != std::future_status::ready) {
            if (!pump()) {
                // The worker still reads the caller's path and bytes, so it has to end before this
                // returns and they are destroyed.
                writing.wait();
                return std::nullopt;
            }
        }
        return writing.get();
    }

private:
    FileCommands& commands_;
    std::shared_ptr<const bool> closing_;
    std::int64_t lastPump_;
    bool busy_ = false;
};

// Dialogs, picker, launcher, clock and life are kept as references, so they must outlive this
// object.
FileCommands::FileCommands(std::string appFolder, Dialogs& dialogs, FilePicker& picker,
                           Launcher& launcher, Clock& clock, const WindowLife& life,
                           std::function<void(bool busy)> showBusy)
    : appFolder_(std::move(appFolder)),
      dialogs_(dialogs),
      picker_(picker),
      launcher_(launcher),
      clock_(clock),
      life_(life),
      showBusy_(std::move(showBusy)) {}

std::string FileCommands::folder(std::string_view name) const {
    return joinUnder(appFolder_, name);
}

void FileCommands::inform(const std::string& text) {
    dialogs_.message(text, std::string(kApplicationTitle));
}

bool FileCommands::confirm(const std::string& text) {
    return dialogs_.ask(text, std::string(kQuestionCaption));
}

// Tests the flag without setting it; the Run that the caller creates next does that.
bool FileCommands::refuseWhileRunning() {
    if (running_) {
        dialogs_.beep();
    }
    return running_;
}

void FileCommands::openTextFile(const std::string& path) {
#ifdef _WIN32
    // The path is passed to Notepad as an argument here, while other systems choose the program
    // through openFile.
    const bool opened = launcher_.launch("notepad.exe", {path});
#else
    const bool opened = launcher_.openFile(path);
#endif
    if (!opened) {
        inform("无法打开文件" + inQuotes(nameOf(path)) + "。");
    }
}

bool FileCommands::writeOutput(const std::string& path, std::string_view bytes, Run& run) {
    // Looked up before the write, because the failure text has to say whether an earlier file was
    // there to be kept.
    const bool existed = isOrdinaryFile(path);
    const std::optional<bool> written = run.replaceFile(path, bytes);
    // An empty result means the window is closing, so no box may be shown any more.
    if (!written) {
        return false;
    }
    if (*written) {
        return true;
    }
    // The hourglass goes off first, so that it does not stay on while the box waits for the user.
    run.busy(false);
    inform("无法写入文件" + inQuotes(nameOf(path)) + "。" +
           (existed ? "原来的文件没有改动。" : "") + "请检查磁盘空间和文件夹的权限。");
    return false;
}

bool FileCommands::wouldOverwriteInput(const std::string& output,
                                       const std::vector<std::string>& inputs, Run& run) {
    // The comparison is between files and not between path texts, and the box names the first
    // input that matches.
    const auto same = std::find_if(inputs.begin(), inputs.end(), [&](const std::string& input) {
        return sameFile(input, output);
    });
    if (same == inputs.end()) {
        return false;
    }
    run.busy(false);
    inform("文件" + inQuotes(nameOf(output)) + "和要读取的文件" + inQuotes(nameOf(*same)) +
           "是同一个文件，为了不改动原文件，没有写入。");
    return true;
}

// File menu: result folders.

void FileCommands::openResultFolder(std::string_view name, bool withSeparator,
                                    bool removeTextSheets) {
    std::string path = folder(name);
    launcher_.openFolder(withSeparator ? path + kNativeSeparator : path);
    // A text file in a sheet folder is a sheet the rename step could not turn into ".xls".
    if (removeTextSheets) {
        removeTextFiles(path);
    }
}

void FileCommands::openemail() {
    // The text files here are the input of the merge and the conversion, so the last argument must
    // stay false.
    openResultFolder(kEmailFolder, true, false);
}

void FileCommands::openQQ() {
    openResultFolder(kNumberFolder, false, false);
}

void FileCommands::openQQnickname() {
    openResultFolder(kCardFolder, false, false);
}

void FileCommands::openQQnicknameExcel() {
    openResultFolder(kEmailSheetFolder, false, true);
}

void FileCommands::openQQhaoExcel_Click() {
    openResultFolder(kNumberSheetFolder, false, true);
}

void FileCommands::Mnu_tool_OpenDetails() {
    openResultFolder(kDetailsFolder, false, false);
}

// File menu: merge and single-line form.

std::optional<FileCommands::MergeRun> FileCommands::mergeFiles(
    const std::vector<std::string>& paths, Run& run) {
    MergeRun result;
    // The merged text is never longer than its inputs but for line ends added to their last lines.
    result.merge.reserve(totalSize(paths) + 2 * paths.size());
    // Asked after each block of lines, this lets events in during a large file, but no more often
    // than the interval allows.
    const EmailMerge::Pause pause = [&run] { return run.pumpIfDue(); };
    for (const std::string& path : paths) {
        const std::optional<std::string> bytes = readFileBytes(pathFromUtf8(path));
        if (!bytes) {
            // An unreadable file does not stop the merge; its name is kept for the report at the
            // end.
            result.unreadable.push_back(nameOf(path));
        } else if (!result.merge.add(*bytes, pause)) {
            // add returns false only through the pause, thus when the window is closing, and the
            // part merged so far is dropped.
            return std::nullopt;
        }
        // Pumps after each file, read or not, as files with few lines may not reach a pause inside
        // add.
        if (!run.pump()) {
            return std::nullopt;
        }
    }
    return result;
}

void FileCommands::MnuHebing() {
    if (refuseWhileRunning()) {
        return;
    }
    // Created before the first box, so that running_ is already set while a box is open and a
    // second command is refused.
    Run run(*this);
    const std::string emailFolder = folder(kEmailFolder);
    std::vector<std::string> names = listTextFiles(emailFolder);
    if (names.empty()) {
        inform("文件夹中没有文件");
        return;
    }
    // The count is taken before the merged file's name is removed: AllEmail.txt and one address
    // file make 2 names and go on with 1 path.
    if (names.size() == 1) {
        inform("文件夹中只有一个文件，不需要合并");
        return;
    }
    // Only the merged file's own name is no input: on Linux "allemail.txt" is an address file like
    // any other, on Windows, whose names ignore letter case, it is the merged file itself.
    std::erase_if(names,
                  [](const std::string& name) { return sameFileName(name, kMergedFileName); });
    std::vector<std::string> paths;
    paths.reserve(names.size());
    for (const std::string& name : names) {
        paths.push_back(joinUnder(emailFolder, name));
    }
    // Switched on after the checks, as their boxes should appear without the hourglass.
    run.busy(true);
    const std::optional<MergeRun> merged = mergeFiles(paths, run);
    if (!merged) {
        return;
    }
    const std::string target = joinUnder(emailFolder, kMergedFileName);
    // A link could make the merged file one of its own inputs.
    if (wouldOverwriteInput(target, paths, run)) {
        return;
    }
    if (!writeOutput(target, merged->merge.text(), run)) {
        return;
    }
    run.busy(false);
    if (confirm(mergeReport(merged->merge, merged->unreadable))) {
        openTextFile(target);
    }
}

// Does not ask refuseWhileRunning, so it also answers while a long command is at work.
void FileCommands::Mnu_HebingEmail() {
    const std::string target = joinUnder(folder(kEmailFolder), kMergedFileName);
    if (isOrdinaryFile(target)) {
        openTextFile(target);
    } else {
        inform("尚未合并");
    }
}

void FileCommands::Mnu_Convert() {
    if (refuseWhileRunning()) {
        return;
    }
    Run run(*this);
    const std::string emailFolder = folder(kEmailFolder);
    if (listTextFiles(emailFolder).empty()) {
        inform("文件夹中没有文件");
        return;
    }
    const std::string singleLineFolder = folder(kSingleLineFolder);
    if (!isFolder(singleLineFolder)) {
        inform("找不到存放不换行格式的文件夹" + inQuotes(kSingleLineFolder) +
               "，请重新启动本程序后再转换。");
        return;
    }
    if (!confirm("要把邮箱提取结果转换成分号分割并连续排列的形式吗？")) {
        return;
    }
    run.busy(true);
    std::vector<std::string> unreadable;
    std::vector<std::string> unwritten;
    // The folder is listed anew, because its files may have changed while the question was open.
    for (const std::string& name : listTextFiles(emailFolder)) {
        const std::string input = joinUnder(emailFolder, name);
        const std::string output = joinUnder(singleLineFolder, name);
        const std::optional<std::string> bytes = readFileBytes(pathFromUtf8(input));
        if (!bytes) {
            unreadable.push_back(name);
        } else if (sameFile(input, output)) {
            // An output that is the same file as its input is left alone and reported with the
            // failed writes, and the loop goes on to the next file.
            unwritten.push_back(name);
        } else {
            // Calls the Run directly and not writeOutput, so that failures are gathered into one
            // report instead of a box for each file. The temporary text lives until the call
            // returns, which is after the worker has ended.
            const std::optional<bool> written = run.replaceFile(output, toSingleLine(*bytes));
            if (!written) {
                return;
            }
            if (!*written) {
                unwritten.push_back(name);
            }
        }
        if (!run.pump()) {
            return;
        }
    }
    run.busy(false);
    // An empty list adds nothing, so without failures the box shows the first sentence alone.
    inform("转换完毕！请点击“文件”菜单的子菜单“打开不换行格式邮箱提取结果”查看。" +
           nameList("以下文件无法读取，已跳过：", unreadable) +
           nameList("以下文件无法写入，原来的文件没有改动：", unwritten));
}

void FileCommands::Mnu_OpenBuhuanhang() {
    const std::string singleLineFolder = folder(kSingleLineFolder);
    if (listOrdinaryFiles(singleLineFolder).empty()) {
        inform("尚未转换");
        return;
    }
    launcher_.openFolder(singleLineFolder);
}

// Tools menu.

void FileCommands::convertPicked(const std::string& caption, const std::string& startFolder,
                                 std::string_view suffix, bool toSingle) {
    if (refuseWhileRunning()) {
        return;
    }
    Run run(*this);
    // The last argument allows one file only; an empty result ends the command without a box.
    const std::vector<std::string> picked = picker_.pickFilesToOpen(caption, startFolder, false);
    if (picked.empty()) {
        return;
    }
    const std::string& input = picked.front();
    const std::string inputName = nameOf(input);
    const std::optional<std::string> bytes = readFileBytes(pathFromUtf8(input));
    if (!bytes) {
        inform("无法读取文件" + inQuotes(inputName) + "。");
        return;
    }
    std::string output;
    std::string report = "转换完毕！";
    if (toSingle) {
        output = toSingleLine(*bytes);
    } else {
        AddressList list = toMultiLine(*bytes);
        // Stops before anything is written, so a file without addresses leaves no empty output
        // beside it.
        if (list.count == 0) {
            inform("文件" + inQuotes(inputName) + "中没有找到邮箱。");
            return;
        }
        output = std::move(list.text);
        report = "转换完毕，共" + std::to_string(list.count) + "个邮箱。";
    }
    const std::string outputName = nameWithSuffix(inputName, suffix);
    const std::string target = joinUnder(parentFolder(input), outputName);
    // The order matters: the write is tried only when the target is not the input. Both calls show
    // their own box on refusal or failure, so none is added here.
    if (wouldOverwriteInput(target, picked, run) || !writeOutput(target, output, run)) {
        return;
    }
    if (confirm(report + "已保存为" + inQuotes(outputName) + "。\r是否直接打开转换后的文件？")) {
        openTextFile(target);
    }
}

void FileCommands::Mnu_tool_ConverTtoSingleLine() {
    convertPicked("请选择要转换成单行格式的邮箱文件", folder(kEmailFolder), "(单行)", true);
}

void FileCommands::Mnu_tool_ConverTtoMutiLine() {
    // The dialog starts in the folder of single-line files, the usual input of this conversion,
    // and falls back to the address folder when that one is missing.
    const std::string singleLineFolder = folder(kSingleLineFolder);
    convertPicked("请选择要转换成多行格式的邮箱文件",
                  isFolder(singleLineFolder) ? singleLineFolder : folder(kEmailFolder), "(多行)",
                  false);
}

void FileCommands::Mnu_tool_Merger() {
    if (refuseWhileRunning()) {
        return;
    }
    Run run(*this);
    const std::vector<std::string> inputs = picker_.pickFilesToOpen(
        "请选择要合并的邮箱文件（可以选择多个）", folder(kEmailFolder), true);
    if (inputs.empty()) {
        return;
    }
    // The suggested place is the folder of the first picked file, even when the others lie
    // elsewhere.
    const std::optional<std::string> target = picker_.pickFileToSave(
        "合并后的邮箱文件保存为", joinUnder(parentFolder(inputs.front()), "合并的邮箱.txt"));
    if (!target) {
        return;
    }
    // The user may name any target, so it is compared with the inputs before the work starts and
    // not after the merge.
    for (const std::string& input : inputs) {
        if (sameFile(input, *target)) {
            inform("不能把合并结果保存到要合并的文件" + inQuotes(nameOf(input)) +
                   "中，请另选一个文件名。");
            return;
        }
    }
    run.busy(true);
    const std::optional<MergeRun> merged = mergeFiles(inputs, run);
    if (!merged) {
        return;
    }
    // Stops only when not one input could be read, which leaves the target untouched. With 3
    // inputs and 2 unreadable, the third is written and the report lists the two.
    if (merged->unreadable.size() == inputs.size()) {
        run.busy(false);
        inform(std::string("没有合并：选择的文件都无法读取。") +
               nameList("无法读取的文件：", merged->unreadable));
        return;
    }
    if (!writeOutput(*target, merged->merge.text(), run)) {
        return;
    }
    run.busy(false);
    if (confirm(mergeReport(merged->merge, merged->unreadable))) {
        openTextFile(*target);
    }
}

void FileCommands::Mnu_tool_split() {
    if (refuseWhileRunning()) {
        return;
    }
    Run run(*this);
    const std::vector<std::string> picked =
        picker_.pickFilesToOpen("请选择要分割的邮箱文件", folder(kEmailFolder), false);
    if (picked.empty()) {
        return;
    }
    const std::string& input = picked.front();
    const std::string inputName = nameOf(input);
    const std::optional<std::string> bytes = readFileBytes(pathFromUtf8(input));
    if (!bytes) {
        inform("无法读取文件" + inQuotes(inputName) + "。");
        return;
    }
    const std::size_t count = addressLines(*bytes).size();
    if (count < 2) {
        inform("文件" + inQuotes(inputName) + "中只有" + std::to_string(count) +
               "个邮箱，不需要分割。");
        return;
    }
    // One less than the count is the upper limit, so that at least two parts come out; 10
    // addresses allow 1 to 9 in a file.
    const int highest = static_cast<int>(std::min<std::size_t>(count - 1, INT_MAX));
    // The suggestion is half the count, rounded down: 10 addresses suggest 5, and 7 suggest 3,
    // with 1 as the least.
    const std::optional<int> perPart = dialogs_.askNumber(
        "文件" + inQuotes(inputName) + "中共有" + std::to_string(count) +
            "个邮箱。\r每个文件保存多少个邮箱？",
        std::string(kApplicationTitle), std::max(1, (highest + 1) / 2), 1, highest);
    // The answer is checked again here and below and not left to the dialog's limits. Cancelling
    // or a number below 1 ends silently, and the cast to an unsigned type further down relies on
    // this.
    if (!perPart || *perPart < 1) {
        return;
    }
    if (static_cast<std::size_t>(*perPart) >= count) {
        inform("文件" + inQuotes(inputName) + "中只有" + std::to_string(count) +
               "个邮箱，不需要分割。");
        return;
    }
    const std::vector<std::string> parts =
        splitIntoParts(*bytes, static_cast<std::size_t>(*perPart));
    const std::string outputFolder = parentFolder(input);
    // Numbers start at 1, so the loop passes i + 1 and the report uses 1 and the number of parts.
    const auto partName = [&](std::size_t number) {
        return nameWithSuffix(inputName, "_" + std::to_string(number));
    };
    run.busy(true);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string target = joinUnder(outputFolder, partName(i + 1));
        // The link check comes right before each write, as any of the numbered names could lead
        // back to the input. When a part fails the command ends, and the parts already written
        // stay.
        if (wouldOverwriteInput(target, picked, run) || !writeOutput(target, parts[i], run) ||
            !run.pumpIfDue()) {
            return;
        }
    }
    run.busy(false);
    if (confirm("分割完毕！共分成" + std::to_string(parts.size()) + "个文件：" +
                inQuotes(partName(1)) + "至" + inQuotes(partName(parts.size())) +
                "。\r是否打开所在的文件夹？")) {
        launcher_.openFolder(outputFolder);
    }
}
