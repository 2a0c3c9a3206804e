// The times of the record's lines as the reader takes them: the writer
// gives every line its time in UTC ("2026-12-21T09:30:00.123Z"); a reader
// takes any RFC 3339 date and time, turned to UTC, and nothing else, so
// that a line's date and the order of its times mean what they say. Called
// by ParseRecordLine (RecordLine.cpp) for every line that gives a time.
#pragma once

#include <string>

namespace qw {

// Whether `time` is an RFC 3339 date and time (a full date, "T", the time
// with seconds and any fraction, "Z" or an offset, each field in its range,
// the day within its month). When it is, `time` is left in UTC as the writer
// writes it: an offset other than zero is taken off (the fraction as given)
// and "t", "z" and "+00:00" are written "T" and "Z".
bool ToUtcTime(std::string& time);

}  // namespace qw
