// A firmware-update UI for tests: it records the state texts, progress and messages, answers the
// dialog and the confirmation as told, and a name box that keeps its text.
#pragma once

#include "update/firmware_update.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// Stands in for the update's windows: calls from the update are stored for later checks, and
// questions are answered from fields set beforehand. Progress calls share one list and so keep
// their relative order; the other records have separate lists, so order between lists is lost.
struct ProgressEvent {
    enum Kind { Range, Pos, Done } kind;
    // The maximum for Range, the position for Pos, 0 for Done: ProgressRange(0, 50, 1) is stored
    // as {Range, 50}.
    int value;
};

class RecordingUi : public FirmwareUpdateUi {
public:
    std::vector<int> texts;
    std::vector<ProgressEvent> progress;
    std::function<void(int)> onText;
    std::u16string chosenFile;
    // Returned for every message until changed, which onText can do in mid-run.
    int answer = 1;
    // Grows in step with messageTexts: entry i of both belongs to the same message.
    std::vector<std::u16string> messageSkins;
    std::vector<std::u16string> messageTexts;
    std::vector<bool> mainWindowEnabled;
    bool targetSet = false;
    unsigned restartWaitMs = 2000;

    void ProgressRange(int, int max, int) override { progress.push_back({ProgressEvent::Range, max}); }
    void ProgressPos(int pos) override { progress.push_back({ProgressEvent::Pos, pos}); }
    void ProgressDone() override { progress.push_back({ProgressEvent::Done, 0}); }
    void ShowStateText(const std::u16string&) override {}
    void ShowStateTextId(int id) override
    {
        // Expects a state text only between SetProgressTarget and ClearProgressTarget; a failure
        // here still records the id.
        EXPECT_TRUE(targetSet);
        texts.push_back(id);
        // Calling an empty std::function would throw.
        if (onText)
            onText(id);
    }
    std::u16string ChooseFirmwareFile(const std::u16string&) override { return chosenFile; }
    int ShowMessage(const std::u16string& skinFile, const std::u16string&, const std::u16string& text) override
    {
        messageSkins.push_back(skinFile);
        messageTexts.push_back(text);
        return answer;
    }
    void SetMainWindowEnabled(bool enabled) override { mainWindowEnabled.push_back(enabled); }
    void SetProgressTarget(TSkin*, const std::u16string&, const std::u16string&) override { targetSet = true; }
    void ClearProgressTarget() override { targetSet = false; }
    unsigned RestartWaitMs() const override { return restartWaitMs; }
};

class NameBox : public FirmwareNameBox {
public:
    // Starts non-empty, so an untouched box differs from one set to an empty string.
    std::u16string text = u"previous";
    bool enabled = true;
    void SetText(const std::u16string& t) override { text = t; }
    std::u16string Text() const override { return text; }
    void SetEnabled(bool e) override { enabled = e; }
    void MoveCaretToEnd() override {}
    void FocusIfPossible() override {}
};
