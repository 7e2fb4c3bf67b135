// Reading and writing an archive's header and entry table, and changing the table
// in memory. Nothing here touches entry data.
#pragma once

#include <cstdint>
#include <string>

#include "archive/gtr_types.h"
#include "archive/user_messages.h"

namespace arvenor {

// The text shown when the memory for a table or buffer cannot be had.
inline constexpr char kOutOfMemoryText[] = "Out of memory";

// Reads the header and table of the archive at `path` into `table`. Contract: true
// when the whole table was read; false when no file is at `path` (nothing shown:
// callers that must name a missing archive check with RequireArchiveFile first) or
// when the header cannot be read or has a wrong signature (the reason shown through
// `messages`); FileError raised when the table cannot be read in full, for the
// caller to report or, in a worker, to end unsuccessfully.
bool ReadArchiveTable(ArchiveTable& table, const std::string& path, UserMessages& messages);

// True when a file (not a folder) is at `path`; otherwise shows
// "There is no archive at "PATH"." and gives false. For callers that name the
// archive themselves (the command line); opening in the editor fails silently.
bool RequireArchiveFile(const std::string& path, UserMessages& messages);

// Writes the header and the first EntryCount records at the front of the file at
// `path` (created when missing, never truncated) and brings DataSize up to date.
bool WriteArchiveTable(ArchiveTable& table, const std::string& path, UserMessages& messages);

// Appends a copy of `entry`, Index as given. EntryCount is left for the caller.
bool AppendEntry(ArchiveTable& table, const TGTREntry& entry, UserMessages& messages);

// Removes the entry at `position` and renumbers Index. EntryCount is left for the caller.
// A position outside the table changes nothing and gives false; nothing else can fail.
bool DeleteEntry(ArchiveTable& table, std::int32_t position);

// Little-endian encoding of the on-disk records.
void EncodeHeader(const TGTRHeader& header, unsigned char out[kHeaderSize]);
TGTRHeader DecodeHeader(const unsigned char in[kHeaderSize]);
void EncodeRecord(const TGTREntry& entry, unsigned char out[kRecordSize]);
TGTREntry DecodeRecord(const unsigned char in[kRecordSize], std::int32_t index);

}  // namespace arvenor
