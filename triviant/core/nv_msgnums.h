// The numbers of the module's messages in "NV_TRVNT.MCV" (data/, and
// docs/MESSAGES.md for the file's format), by what each one shows.
#ifndef TRIVIANT_CORE_NV_MSGNUMS_H_
#define TRIVIANT_CORE_NV_MSGNUMS_H_

enum : int {
  // The main menu.
  MSG_WELCOME = 9,  // on entry, and on an empty line at the menu
  MSG_MENU_PROMPT = 10,
  MSG_NO_SUCH_COMMAND = 11,
  MSG_SCREEN_TAKEN = 12,    // to the holder of a screen that a reload takes away
  MSG_CONFIGURATION = 13,   // key F
  MSG_LEAVING = 14,         // key X
  MSG_HELP = 15,            // key ?
  MSG_NO_DATABASE = 16,     // C, I or Q without the database (QPath)
  MSG_SCREEN_IN_USE = 39,   // C, I or Q while a screen that excludes it is in use
  MSG_IMPORT_RUNNING = 40,  // C or Q while a pack is being imported

  // The confirmation box, rows 10 to 15; 18 takes the item word.
  MSG_CONFIRM_TOP = 17,
  MSG_CONFIRM_ITEM = 18,
  MSG_CONFIRM_BLANK = 19,
  MSG_CONFIRM_QUESTION = 20,
  MSG_CONFIRM_BLANK_2 = 21,
  MSG_CONFIRM_BOTTOM = 22,

  // The import picker and the background import.
  MSG_NO_PACKS = 23,
  MSG_PICKER_TITLE = 25,
  MSG_PACK_LINE = 26,
  MSG_PACK_LINE_HILITE = 27,
  MSG_PICKER_STATUS = 28,  // the number of packs
  MSG_SCAN_BEGINS = 29,
  MSG_SCAN_DOT = 30,  // one pack read
  MSG_PACK_INFO = 31,
  MSG_PACK_ASK = 32,        // import it? Y/N
  MSG_PACK_NOT_TAKEN = 34,  // N: back to the list
  MSG_CATEGORIES_FULL = 36,
  MSG_IMPORT_STARTED = 37,
  MSG_IMPORT_PROGRESS = 38,
  MSG_PACK_NO_CATEGORY = 69,

  // The category editor.
  MSG_CATEDIT_TITLE = 41,
  MSG_CATEDIT_STATUS = 42,  // the number of categories
  MSG_CATEGORY_LINE = 43,
  MSG_CATEGORY_LINE_HILITE = 44,
  MSG_NOTE_GENERAL_EDIT = 45,
  MSG_NOTE_GENERAL_DELETE = 46,
  MSG_NAME_TAKEN = 47,            // form error: another category has the name
  MSG_NAME_EMPTY = 48,            // form error
  MSG_NOTE_LIST_FULL = 49,        // Ctrl-A with 250 categories
  MSG_NOTE_HOLDS_QUESTIONS = 50,  // DEL: the category holds questions (how many)
  MSG_NOTE_IMPORT_FILLS = 62,     // DEL: a running import fills the category

  // The question editor and its form.
  MSG_QEDIT_TITLE = 51,
  MSG_QUESTION_LINE = 52,
  MSG_QUESTION_LINE_HILITE = 53,
  MSG_QEDIT_COUNT = 54,       // row 24: the number of questions
  MSG_QEDIT_ORDER = 55,       // row 24: the order
  MSG_QEDIT_TYPED = 56,       // row 24: the number typed so far
  MSG_NO_SUCH_CATEGORY = 57,  // form errors, row 21
  MSG_POINTS_NOT_DIGITS = 58,
  MSG_POINTS_OUT_OF_RANGE = 59,
  MSG_QUESTION_TOO_SHORT = 60,
  MSG_ANSWER_EMPTY = 61,

  // The sysop's mail when the delayed open fails.
  MSG_MAIL_NO_DIRECTORY = 64,
  MSG_MAIL_NO_DATABASE = 65,

  // Any full screen on a terminal smaller than 80x24 (columns, rows).
  MSG_SCREEN_TOO_SMALL = 66,

  // The form screens.
  MSG_CATEGORY_FORM = 67,
  MSG_QUESTION_FORM = 68,
};

#endif  // TRIVIANT_CORE_NV_MSGNUMS_H_
