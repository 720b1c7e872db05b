// The recording side of eFS's group calls (see eFS::setRecordFolder).
#pragma once

// A group recorded instead of read: begins the list of its files.
void fsRecordBegin(const char* group, const char* lang);
// The files from here on belong to the language part.
void fsRecordStartLang();
// Writes the group's list and ends the recording.
void fsRecordEnd();
