// `set button K FUNCTION` of qtx-k27ctl: a key's function by its stable name, or a program, a
// text or a library macro, with the rules of the program's assignment page.
#pragma once

#include "formats/k27/profile_record.h"

#include <functional>
#include <string>
#include <vector>

class CtlModel;

// Changes the active profile's record once the mouse is attached; returns the text of what was
// set, or an empty text with the reason (a failure: the mouse or the library refuses it).
using SetAction = std::function<std::string(CtlModel& model, ProfileRecord& record, std::string& error)>;

// words: "set", "button", K, FUNCTION [ARGUMENT]; K = 1-8, the key index + 1 (the page's items
// "Btn1"-"Btn8"). Null with the usage error in `error` when the words are wrong.
SetAction ParseSetButton(const std::vector<std::string>& words, bool fnLayer, std::string& error);
