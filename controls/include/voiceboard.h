// The settings of the voice mail boxes and of the voice board, in two INI
// files in the folder of the suite's INI files (GETPROFILESTR(0)): the
// mailbox file "MAILBOX.INI" and the voice-board file "VOICEBRD.INI".  Each
// call builds the file's path anew.  A write answers 0 when it was not done
// (a read-only file, no folder), non-zero when it was.
#pragma once

#include "windows.h"

#define MAILBOX_FILE_NAME "MAILBOX.INI"
#define VOICEBOARD_FILE_NAME "VOICEBRD.INI"

// ---- The mailbox file ----------------------------------------------------------------
int WriteMailboxProfileString(LPCSTR section, LPCSTR key, LPCSTR text);
// The value's length; 0 for a null buffer.
int GetMailboxProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buffer, int size);
UINT GetMailboxProfileInt(LPCSTR section, LPCSTR key, int def);
int WriteMailboxProfileInt(LPCSTR section, LPCSTR key, int number);

// Section "Mailboxes" (and "Intl" for the font setting).
UINT GetFaxOnDemandLimit();      // FaxOnDemandLimit, 10
UINT GetMessageLengthLimit();    // MessageLengthLimit, 60
UINT GetFlashMailEnabled();      // FlashMailEnabled, 0
int SetFlashMailEnabled(BOOL enabled);  // written as 1 or 0
// FlashMailBox, 0; boxes are 0 to 10: a stored value outside reads 0 and is
// rewritten as 0, and one written outside is written as 0.
UINT GetFlashMailBox();
int SetFlashMailBox(int box);
UINT GetVoiceMailDebug();        // VoiceMailDebug, 0
int SetVoiceMailDebug(int value);
UINT GetHandsetEndsTree();       // HandsetEndsTree, 1
UINT GetDialogFontSetting();     // [Intl] DialogFontSetting, 1

// ---- The voice-board file ------------------------------------------------------------
int GetVoiceBoardFileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buffer, int size);
int WriteVoiceBoardFileString(LPCSTR section, LPCSTR key, LPCSTR text);
UINT GetVoiceBoardFileInt(LPCSTR section, LPCSTR key, int def);

// The installed board's section: the one "Setup Options" names under
// "VoiceBoard".  Without a board named, reads give the default (the string
// copied into the buffer; its length answered) and writes answer 0.
int GetVoiceBoardString(LPCSTR key, LPCSTR def, LPSTR buffer, int size);
int WriteVoiceBoardString(LPCSTR key, LPCSTR text);
int WriteVoiceBoardInt(LPCSTR key, int number);
UINT GetVoiceBoardInt(LPCSTR key, int def);

// The board's values, their first defaults in "Setup Options".
UINT GetLocalPhoneRingAbility();  // 0
UINT GetLocalPhoneRingCount();    // 15
UINT GetPagerDelay();             // 0; seconds, 0 to 180
