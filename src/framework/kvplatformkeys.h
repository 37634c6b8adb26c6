#pragma once
// The keys the platform gives every window beside the Menu key and Alt.
// Shift+F10 asks the widget with the keyboard for its context menu the way
// the Menu key does (the window hands a keyboard context-menu request to
// its focus widget, which shows its menu at its current item), and F10
// alone puts the window's menu bar in keyboard mode the way Alt pressed and
// released alone does (again: back out of it). Ctrl+F6 and Ctrl+Shift+F6
// go to the next and the previous document window the way Ctrl+Tab and
// Ctrl+Shift+Tab do (the same keys sent on). The program's QApplication
// (CKvGuardedApplication) installs them.
class QApplication;

void KvInstallPlatformKeys(QApplication* app);
