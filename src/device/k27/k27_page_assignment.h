// The K27's key assignment page ("QTX-K27\skin_assignment.ini", page 3): the set-up of its items
// (key buttons and their numbers, the FN layer selector, the compound key toggle), its events
// and its refresh.
#pragma once

#include "device/k27/k27_page_assignment_keys.h"

#include <memory>

class K27Pages;
class TSkin;
class TSkinButton;

class K27AssignmentPage {
public:
    explicit K27AssignmentPage(K27Pages& pages);
    ~K27AssignmentPage();

    void SetUp(TSkin* page);
    void OnItem(TSkinButton* item);
    // "Device ComboKey Caption" from the edited profile and the keys' captions (the end of the
    // performance refresh).
    void Refresh();
    void UpdateTexts();

    // The eight keys and the FN layer selector.
    K27KeyAssignment& Keys() { return *keys; }

private:
    K27Pages& pages;
    std::unique_ptr<K27KeyAssignment> keys;
};
