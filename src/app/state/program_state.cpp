/*
 * Defines the program-wide globals with their start-up values, and ResetProgramState sets each one
 * back to the same value. The two lists must change together: a start value changed in one place
 * only would leave reset tests starting from a state the program never starts in.
 */
#include "app/state/program_state.h"

std::string AppDir;
std::string WorkDir;

bool RunEnabled = true;
std::string AceName, AppName, DefFolder, IntroText, ModFile;
int32_t Disks = 0;

uint8_t InstallState = 0;
bool CancelInstall = false;
// The totals start at 100 and the done counts at 0, so a done-over-total fraction reads 0 of 100
// before any run.
int64_t FileSize = 100, FileDone = 0, VolumesDone = 0, VolumesTotal = 100;

int32_t MusicOn = 0;

uint8_t InstallStage = 0;
int32_t NfoOpen = 0;
int32_t HoverButton = 0;
uint8_t HoverArea = 0;
bool MouseHeld = false;
int32_t EggFound = 0;
int32_t GameChoice = -1;
// TViewport::FormCreate sets PresetIndex to 11 again, so the three places need the same number.
int32_t PresetIndex = 11;
int32_t SavedPresetIndex = 11;
std::string DestFolder;
std::string NewFolderName;
int32_t AutoPhaseX = 0, AutoPhaseY = 0;
int32_t FrameCount = 0;

std::string ImageFile, BumpFile, LightFile;
bool UseLightFile = false;
bool PresetLoading = false;
double LightAngle = 0;
bool SyncingBars = false;

std::vector<std::string> NfoText;
int32_t NfoTop = 0, NfoThumbY = 0;
bool NfoMouseHeld = false;

// The values follow the order of the definitions above, which makes a missing entry easy to see.
void ResetProgramState()
{
    AppDir.clear();
    WorkDir.clear();
    RunEnabled = true;
    AceName.clear(); AppName.clear(); DefFolder.clear(); IntroText.clear(); ModFile.clear();
    Disks = 0;
    InstallState = 0;
    CancelInstall = false;
    FileSize = 100; FileDone = 0; VolumesDone = 0; VolumesTotal = 100;
    MusicOn = 0;
    InstallStage = 0;
    NfoOpen = 0;
    HoverButton = 0;
    HoverArea = 0;
    MouseHeld = false;
    EggFound = 0;
    GameChoice = -1;
    PresetIndex = 11;
    SavedPresetIndex = 11;
    DestFolder.clear();
    NewFolderName.clear();
    AutoPhaseX = AutoPhaseY = 0;
    FrameCount = 0;
    ImageFile.clear(); BumpFile.clear(); LightFile.clear();
    UseLightFile = false;
    PresetLoading = false;
    LightAngle = 0;
    SyncingBars = false;
    NfoText.clear();
    NfoTop = NfoThumbY = 0;
    NfoMouseHeld = false;
}
