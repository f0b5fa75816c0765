/*
 * Defines the story mode's shared globals with their starting values: the load, save and title
 * menu entries enabled, BASE released on leaving the story, no message page (MsgLine -1) and the
 * voice slider usable; every picture, font, sound, balloon and sprite pointer starts null.
 */
#include "script/story_state.h"

std::deque<int32_t> ModeStack;

uint32_t ClickWait = 0;
uint32_t WaitMs = 0;
uint32_t SkipMode = 0;
uint32_t SkipActive = 0;
uint32_t SkipDisabled = 0;
uint32_t AutoMode = 0;
uint32_t MenuLoadEnabled = 1;
uint32_t MenuSaveEnabled = 1;
uint32_t MenuTitleEnabled = 1;
uint32_t MsgWindowVisible = 0;
float MsgWindowFade = 0;
int32_t BusyCount = 0;
BaloonWindow* StoryBalloon = nullptr;
uint32_t ReleaseBaseOnLeave = 1;
uint32_t ChoiceCancelable = 0;
ISprite* AutoIndicator = nullptr;

char SpeakerName[kSpeakerNameSize] = {};
int32_t MsgLine = -1;
uint32_t MsgAutoWait = 0;
D3DTexture* MsgTexture = nullptr;
D3DPlane* MsgShadowPlane = nullptr;
D3DPlane* MsgMaskPlane = nullptr;
D3DPlane* MsgWordPlane = nullptr;
D3DPlane* MsgBackPlane = nullptr;
D3DPlane* FacePlane = nullptr;
D3DFont* MsgFont = nullptr;
D3DFont* RubyFont = nullptr;

DSSound* VoiceSound = nullptr;

double QuakeTime = 0;
double BaseMoveTime = 0;

std::list<DSSound*> StorySounds;

uint32_t g_StoryVoiceAvailable = 1;
