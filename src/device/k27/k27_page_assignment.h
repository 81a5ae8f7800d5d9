// The K27's key assignment page ("QTX-K27\skin_assignment.ini", page 3): the set-up of its items
// (key buttons and their numbers, the FN layer selector, the compound key toggle), its events
// and its refresh.
#pragma once

class K27Pages;
class TSkin;
class TSkinButton;

class K27AssignmentPage {
public:
    explicit K27AssignmentPage(K27Pages& pages) : pages(pages) {}

    void SetUp(TSkin* page);
    void OnItem(TSkinButton* item);
    // "Device ComboKey Caption" from the edited profile (the end of the performance refresh).
    void Refresh();
    void UpdateTexts();

private:
    K27Pages& pages;
};
