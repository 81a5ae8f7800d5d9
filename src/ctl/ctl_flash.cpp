// flash: the program's firmware update procedure with the terminal as its window: the question
// is asked on standard input when that is a terminal, progress and state texts go to standard
// error.
#include "ctl/ctl_commands.h"
#include "ctl/ctl_session.h"
#include "device/firmware_progress.h"
#include "update/firmware_update.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

// ShowMessage tells the question from a failure hint by this skin name alone, so a question shown
// with another skin would be printed as a failed file and never asked.
constexpr char16_t kConfirmSkin[] = u"skin_message.ini";

// What a path that is no regular file names instead.
const char* notAFile(const std::string& path)
{
    std::error_code error;
    switch (std::filesystem::status(path, error).type()) {
    case std::filesystem::file_type::not_found: return "no such file";
    case std::filesystem::file_type::directory: return "is a directory, not a firmware file";
    case std::filesystem::file_type::fifo: return "is a FIFO (named pipe), not a firmware file";
    case std::filesystem::file_type::socket: return "is a socket, not a firmware file";
    case std::filesystem::file_type::block:
    case std::filesystem::file_type::character: return "is a device file, not a firmware file";
    default: break;
    }
    return error ? "cannot be looked at (no access to its folder?)" : "is not a regular file";
}

// Answers the callbacks of FirmwareUpdate and records lastTextId, fileError and needsYes on the
// way. RunFlash reads these three afterwards to choose its message and exit code, so the object
// has to outlive the update.
class TerminalFlashUi final : public FirmwareUpdateUi {
public:
    TerminalFlashUi(DeviceHost& host, std::u16string file, bool yes) : host(host), file(std::move(file)), yes(yes) {}

    std::u16string ChooseFirmwareFile(const std::u16string&) override { return file; }

    int ShowMessage(const std::u16string& skinFile, const std::u16string& caption,
                    const std::u16string& text) override
    {
        // Paragraph breaks become spaces so that the message and the [y/N] prompt share a line;
        // single newlines stay.
        const QString message = QString::fromStdU16String(text).replace(QStringLiteral("\n\n"), QStringLiteral(" "));
        if (skinFile != kConfirmSkin) {
            // The hint window: the file failed its checks.
            fileError = true;
            std::fprintf(stderr, "qtx-k27ctl: %s: %s\n", qPrintable(QString::fromStdU16String(caption)),
                         qPrintable(message));
            return 1;
        }
        if (yes)
            return 1;
        // Nobody can answer here, so the question gets the same 2 as a typed no, and needsYes lets
        // RunFlash tell the two apart.
        if (!isatty(STDIN_FILENO)) {
            needsYes = true;
            return 2;
        }
        std::fprintf(stderr, "%s: %s [y/N] ", qPrintable(QString::fromStdU16String(caption)), qPrintable(message));
        std::fflush(stderr);
        std::string answer;
        // At end of input the answer stays empty and counts as no. The match is exact, so "YES"
        // declines too.
        std::getline(std::cin, answer);
        return answer == "y" || answer == "Y" || answer == "yes" ? 1 : 2;
    }

    void SetMainWindowEnabled(bool) override {}
    void SetProgressTarget(TSkin*, const std::u16string&, const std::u16string&) override {}
    void ClearProgressTarget() override { endProgressLine(); }

    void ProgressRange(int min, int max, int pos) override
    {
        // The range has to be stored first, because ProgressPos computes the percentage from it.
        rangeMin = min;
        rangeMax = max;
        ProgressPos(pos);
    }
    void ProgressPos(int pos) override
    {
        const int span = rangeMax - rangeMin;
        // With a range of 0 to 200, position 50 gives 25. An empty range counts as finished, which
        // also avoids a division by zero.
        const int percent = span > 0 ? (pos - rangeMin) * 100 / span : 100;
        if (percent == lastPercent)
            return;
        lastPercent = percent;
        if (isatty(STDERR_FILENO)) {
            // The carriage return overwrites the previous figure and leaves the line unfinished,
            // so progressLineOpen notes that a newline is still owed.
            std::fprintf(stderr, "\r%s %3d%%", qPrintable(state), percent);
            progressLineOpen = true;
        } else if (percent / 25 != lastQuarter) {
            // Without a terminal, a line at each quarter.
            lastQuarter = percent / 25;
            std::fprintf(stderr, "%s %d%%\n", qPrintable(state), percent);
        }
        std::fflush(stderr);
    }
    void ProgressDone() override { ProgressPos(rangeMax); }
    void ShowStateText(const std::u16string& text) override
    {
        // An open progress line has to end before the new text. Resetting both marks to -1 lets
        // the next state print its first percentage even if it equals the last one shown.
        endProgressLine();
        state = QString::fromStdU16String(text);
        lastPercent = -1;
        lastQuarter = -1;
        std::fprintf(stderr, "%s\n", qPrintable(state));
    }
    void ShowStateTextId(int id) override
    {
        // The number is kept because RunFlash judges the outcome by the last text shown, not by
        // its wording.
        lastTextId = id;
        ShowStateText(host.Text(id));
    }

    int lastTextId = 0;
    bool fileError = false;
    bool needsYes = false;

private:
    void endProgressLine()
    {
        if (progressLineOpen)
            std::fputc('\n', stderr);
        progressLineOpen = false;
    }

    DeviceHost& host;
    std::u16string file;
    bool yes;
    QString state;
    int rangeMin = 0;
    int rangeMax = 0;
    int lastPercent = -1;
    int lastQuarter = -1;
    bool progressLineOpen = false;
};

}  // namespace

int RunFlash(CtlSession& session, const CtlRequest& request)
{
    const std::vector<std::string>& w = request.words;
    if (w.size() > 2) {
        std::fprintf(stderr, "qtx-k27ctl: flash takes at most one file\n\n%s", CtlHelp("flash").c_str());
        return kExitUsage;
    }
    const bool builtIn = w.size() == 1;
    std::u16string file;
    if (!builtIn) {
        const QFileInfo info(QString::fromLocal8Bit(w[1].c_str()));
        if (!info.isFile()) {
            std::fprintf(stderr, "qtx-k27ctl: %s: %s\n", w[1].c_str(), notAFile(w[1]));
            return kExitFailure;
        }
        file = info.absoluteFilePath().toStdU16String();
    }
    std::string error;
    CtlModel* model = session.Attach(request.device, error, true);
    if (!model) {
        std::fprintf(stderr, "qtx-k27ctl: %s\n", error.c_str());
        return kExitFailure;
    }
    const int before = model->deviceVersion;
    TerminalFlashUi ui(session.Host(), file, request.yes);
    const int result = FirmwareUpdate(session.Host(), model, nullptr, true, builtIn, {}, {}, nullptr, ui);
    if (ui.needsYes) {
        std::fprintf(stderr, "qtx-k27ctl: not asking without a terminal: give --yes to flash\n");
        return kExitFailure;
    }
    if (result != kFirmwareUpdateRan) {
        if (!ui.fileError)
            std::fprintf(stderr, "qtx-k27ctl: flash cancelled; the mouse is unchanged\n");
        return kExitFailure;
    }
    if (ui.lastTextId != kTextUpdateSuccessful) {
        std::fprintf(stderr, "qtx-k27ctl: the firmware update failed: %s\n",
                     qPrintable(QString::fromStdU16String(session.Host().Text(ui.lastTextId))));
        return kExitFailure;
    }
    std::printf("firmware %s -> %s\n", qPrintable(QString::fromStdU16String(VersionText(before))),
                model->IsOpen() ? qPrintable(QString::fromStdU16String(VersionText(model->deviceVersion))) : "?");
    return kExitOk;
}
