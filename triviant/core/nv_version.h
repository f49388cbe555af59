// The module's name, version and copyright texts, in one place: the log
// lines, the operator notices, the version screen and the version and
// copyright exports all take them from here.
#ifndef TRIVIANT_CORE_NV_VERSION_H_
#define TRIVIANT_CORE_NV_VERSION_H_

// The title and version that every log line carries.
inline constexpr const char kLogTitle[] = "Triviant DE30RO";
inline constexpr const char kLogVersion[] = "2.10";

// The title of the start, clean-up and shutdown notices.
inline constexpr const char kNoticeTitle[] = "NV: Triviant DE30RO v2.10";

// The version screen's lines and the copyright notice.
inline constexpr const char kVersionLine[] = "Version 2.10";
inline constexpr const char kCopyright[] = "Copyright (C) 1997-2026 Norvane BBS Software";
inline constexpr const char kRightsReserved[] = "All Rights Reserved.";

#endif  // TRIVIANT_CORE_NV_VERSION_H_
