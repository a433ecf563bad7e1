// The file target of the logs: one UTF-8 file per process, shared by every log, appended
// line by line under one process-wide lock and rolled over into numbered parts. The
// state lives between the unit's initialisation and its finalisation. A fork's child writes
// a file named with its own start and id, or none; never its parent's file or parts.
#pragma once

#include "sys/system/DateUtils.h"
#include "sys/system/SyncObjs.h"

// The [Logs] globals that the file target uses, as the configuration reader hands them over.
struct TPmLogFileSettings {
  String LogsDirectory;
  String FileNameFormat = u"%s %s %s %s %s.log";
  String FileNameStamp = u"yy-mm-dd hh-nn-ss-zzz";
  Int64 MaxLogSize = 1073741824;
  Integer MaxLogFileParts = 5;
  Integer TextIndent = -1;
  bool operator==(const TPmLogFileSettings&) const = default;
};

// The process-wide log lock (re-entrant); nil outside the unit's life.
TCriticalSection* LogLock();

// Under the log lock: stores the settings and computes the file name; a folder or a name
// that differs from the current one replaces it and makes the next append start a new
// file; file output is switched on exactly when the folder exists (it is never created).
// A file name format that the formatter rejects raises and changes nothing.
void UpdateLogFileState(const TPmLogFileSettings& settings);

// The file target: appends the line (nothing for an empty line, while the lock does not
// exist, or while file output is off); a failed append is retried once as a new file, a
// second failure switches file output off. Never raises for a file failure.
void LogFileWriteLine(const String& line);

// Readers of the state (the text column without the lock).
TDateTime LogStartTime();
String LogFileName();         // without folder
// The program's file name without folder and extension: it names the log files and the
// configuration sections of this program.
String LogHostName();
String LogFilesDirectory();   // with a trailing delimiter once set
bool LogFileOutputOn();
Integer LogTextIndent();
TPmLogFileSettings LogFileSettings();

// A name part with every character that a file name may not hold (path delimiters,
// drive and wildcard marks, control characters) replaced by "_".
String LogFileNamePart(const String& name);

void InitializeuPmLogFile();
void FinalizeuPmLogFile();
