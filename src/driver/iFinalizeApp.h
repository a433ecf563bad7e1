#pragma once

// Frees the hook libraries, then disposes the process-wide application context.
void FinalizeApp();
