#pragma once
// Text on the clipboard under a numbered private format.
//
// Lists, trees and dialogs copy their records as text in a format number of
// their own (512 upward), so that only windows of the same kind accept each
// other's data. A format number becomes the MIME type
// "application/x-qcfee-clip-<n>".
#include <QString>

QString KvClipboardMimeType(unsigned format);

// Puts `text` on the clipboard under `format`, replacing what was there.
// False when there is no clipboard (no application object).
bool SetClipboardText(const QString& text, unsigned format);

// Reads the text stored under `format` into `out` (emptied first). False,
// with `out` empty, when there is no clipboard or it holds no such data.
bool GetClipboardText(QString& out, unsigned format);

// Whether the clipboard holds data under `format`.
bool IsClipboardFormatAvailable(unsigned format);
