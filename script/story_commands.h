// The story commands of the dispatcher, groups 1 to 33, by family. Each answers true to go on
// and false to yield.
#pragma once
#include <cstdint>

#include "script/native_commands.h"

// Messages, waits, registry values, random numbers, voices, selections, branches and the save
// point (story_commands.cpp).
bool StoryCmd_Speaker(uint32_t group, const CMD_ARGS& args, float dt);       // 1
bool StoryCmd_ClickWait(uint32_t group, const CMD_ARGS& args, float dt);     // 2, 19
bool StoryCmd_Face(uint32_t group, const CMD_ARGS& args, float dt);          // 5
bool StoryCmd_Wait(uint32_t group, const CMD_ARGS& args, float dt);          // 6
bool StoryCmd_ReadRegistry(uint32_t group, const CMD_ARGS& args, float dt);  // 15
bool StoryCmd_WriteRegistry(uint32_t group, const CMD_ARGS& args, float dt); // 16
bool StoryCmd_Random(uint32_t group, const CMD_ARGS& args, float dt);        // 17
bool StoryCmd_Voice(uint32_t group, const CMD_ARGS& args, float dt);         // 18
bool StoryCmd_Choice(uint32_t group, const CMD_ARGS& args, float dt);        // 20, 21
bool StoryCmd_AddChoice(uint32_t group, const CMD_ARGS& args, float dt);     // 22
bool StoryCmd_Branch(uint32_t group, const CMD_ARGS& args, float dt);        // 23
bool StoryCmd_SavePoint(uint32_t group, const CMD_ARGS& args, float dt);     // 24

// Music and sound channels (sound_commands.cpp).
bool StoryCmd_PlayMusic(uint32_t group, const CMD_ARGS& args, float dt);     // 8
bool StoryCmd_StopMusic(uint32_t group, const CMD_ARGS& args, float dt);     // 9
bool StoryCmd_SoundEffect(uint32_t group, const CMD_ARGS& args, float dt);   // 10
bool StoryCmd_StopSound(uint32_t group, const CMD_ARGS& args, float dt);     // 11
bool StoryCmd_FadeSound(uint32_t group, const CMD_ARGS& args, float dt);     // 12
bool StoryCmd_FadeMusic(uint32_t group, const CMD_ARGS& args, float dt);     // 14
// Deletes every looping channel sound that still exists and empties the list.
void Adv_ReleaseSounds();

// Pictures, standing characters, the quake, the BASE transform and movies.
bool StoryCmd_Picture(uint32_t group, const CMD_ARGS& args, float dt);       // 3
bool StoryCmd_Stand(uint32_t group, const CMD_ARGS& args, float dt);         // 4, 30
bool StoryCmd_CrossFade(uint32_t group, const CMD_ARGS& args, float dt);     // 7
bool StoryCmd_FillBase(uint32_t group, const CMD_ARGS& args, float dt);      // 13
bool StoryCmd_Quake(uint32_t group, const CMD_ARGS& args, float dt);         // 25
bool StoryCmd_BaseTransform(uint32_t group, const CMD_ARGS& args, float dt); // 26
bool StoryCmd_WaitTransform(uint32_t group, const CMD_ARGS& args, float dt); // 27
bool StoryCmd_Movie(uint32_t group, const CMD_ARGS& args, float dt);         // 28
bool StoryCmd_CloseMovie(uint32_t group, const CMD_ARGS& args, float dt);    // 29
bool StoryCmd_KeepBase(uint32_t group, const CMD_ARGS& args, float dt);      // 31
bool StoryCmd_RestoreBase(uint32_t group, const CMD_ARGS& args, float dt);   // 32
bool StoryCmd_Capture(uint32_t group, const CMD_ARGS& args, float dt);       // 33
