// The visual effects the field starts and draws. The effect system sits above the field; it
// installs these hooks at start-up (Effects_InstallFieldHooks). Unset hooks do what the field
// would see without an effect system: nothing is created, drawn or reset. Colours are ARGB.
#pragma once

struct D3DXVECTOR3;

struct FIELD_EFFECT_HOOKS {
  // Updates and draws every effect task (the map's draw callback, phase 2).
  void (*Render)() = nullptr;
  // Ends every effect task (the end of the field).
  void (*Reset)() = nullptr;
  void (*CreateHeal)(float first, const D3DXVECTOR3* position, float size1, float size2, unsigned int argb) = nullptr;
  void (*CreateCrossSparkle)(float first, const D3DXVECTOR3* position, float scale, float radius,
                             unsigned int argb) = nullptr;
  void* (*CreateSmoke)(float time, const D3DXVECTOR3* position, float size, unsigned int argb, int prerun) = nullptr;
};

// Installs the hooks (copied); null removes them.
void SetFieldEffectHooks(const FIELD_EFFECT_HOOKS* hooks);

void FieldEffect_Render();
void FieldEffect_Reset();
void FieldEffect_CreateHeal(float first, const D3DXVECTOR3* position, float size1, float size2, unsigned int argb);
void FieldEffect_CreateCrossSparkle(float first, const D3DXVECTOR3* position, float scale, float radius,
                                    unsigned int argb);
// With prerun set the effect system first runs the smoke up to time (1.0 s for 0) so that it
// starts in full flow. Answers the effect's handle, null without one.
void* FieldEffect_CreateSmoke(float time, const D3DXVECTOR3* position, float size, unsigned int argb, int prerun);
