// Makes code page 1250 the default of every 8-bit text without a code page of its own.
#pragma once

void InitializeAnsiStrings();
