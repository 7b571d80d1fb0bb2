// The send dialog (KXSEND1.DLL, libkxsend1.so): puts a fax job in the OutBox.
//
//   InitSendDlg()                                   1 (ready)
//   DoSendDlgModal(window, record, 0, 0, mode)      1 when the job was stored,
//                                                   2 when the user cancelled
//   DoRapidsend(window, record, 0, 0, mode)         the same, for one document
//   DeInitSendDlg()                                 0
//
// `record` is a 1204-byte log record: the dialog starts from its name,
// number and subject (a zeroed record for a new fax) and, when the job is
// stored, holds the OutBox record as the table stored it (its number, the
// schedule 1 for "now" or 2 for a date and time, the send key and the
// attachment list).  The job is an OutBox log record, a send record under
// the same send key and an attachment list with the documents in order.
//
// A fax number holds only dial characters (digits, * # , W @ ! P T, blanks,
// parentheses, dashes); a document must be a readable file.  The date is
// typed as YYYY-MM-DD and the time as HH:MM (24 hours).
#pragma once

// Dialog and control ids (resources of the library).
#define IDD_SENDFAX 100
#define IDD_RAPIDSEND 101
#define IDC_SD_NAME 1001
#define IDC_SD_NUMBER 1002
#define IDC_SD_SUBJECT 1003
#define IDC_SD_DOCS 1004
#define IDC_SD_ADD 1005
#define IDC_SD_REMOVE 1006
#define IDC_SD_NOW 1007
#define IDC_SD_LATER 1008
#define IDC_SD_DATE 1009
#define IDC_SD_TIME 1010
#define IDC_SD_FINE 1011
#define IDC_SD_DOC 1012
#define IDC_SD_BROWSE 1013

#define IDS_SD_NONUMBER 101
#define IDS_SD_BADNUMBER 102
#define IDS_SD_NODOC 103
#define IDS_SD_MISSINGDOC 104
#define IDS_SD_BADWHEN 105
#define IDS_SD_NOTSTORED 106
#define IDS_SD_FILTER 107

#define KXSEND_TITLE "Send Fax"
#define KXSEND_RAPIDTITLE "Rapidsend"
