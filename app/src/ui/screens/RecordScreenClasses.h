#pragma once

// Binds the crew-record screens (document checklist, travel info, US visa) to their layouts.
void registerRecordScreenClasses();
