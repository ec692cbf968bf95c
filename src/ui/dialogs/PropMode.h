#pragma once
// Whether a properties dialog makes a new item or edits an existing one; shared by the
// breakpoint and watch dialogs.

enum TPropMode : int {
    pmAdd = 0,
    pmEdit = 1,
};
