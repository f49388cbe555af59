// The module's name, version and copyright texts, in one place: the log
// lines, the operator notices, the version screen and the version and
// copyright exports all take them from here.
#ifndef TRIVIANT_CORE_NV_VERSION_H_
#define TRIVIANT_CORE_NV_VERSION_H_

// The two texts that all the others are made of.
#define TRIVIANT_TITLE "Triviant DE30RO"
#define TRIVIANT_VERSION "2.10"

// The title and version that every log line carries.
inline constexpr const char kLogTitle[] = TRIVIANT_TITLE;
inline constexpr const char kLogVersion[] = TRIVIANT_VERSION;

// The titles of the operator notices: start, clean-up and shutdown; a
// failed delayed open; the background import (its steps, and its resumption
// at the delayed open).
inline constexpr const char kNoticeTitle[] = "NV: " TRIVIANT_TITLE " v" TRIVIANT_VERSION;
inline constexpr const char kInitErrorTitle[] = "NV: " TRIVIANT_TITLE ": Init Error!";
inline constexpr const char kImportNoticeTitle[] = "NV: " TRIVIANT_TITLE ": QDB Import";
inline constexpr const char kImportResumedTitle[] = "NV: " TRIVIANT_TITLE " QDB Import";

// The version screen's lines and the copyright notice.
inline constexpr const char kVersionLine[] = "Version " TRIVIANT_VERSION;
inline constexpr const char kCopyright[] = "Copyright (C) 1997-2026 Norvane BBS Software";
inline constexpr const char kRightsReserved[] = "All Rights Reserved.";

#endif  // TRIVIANT_CORE_NV_VERSION_H_
