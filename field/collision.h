// The collision interface: the one global COLLISION_MESH of the field and the battlefield,
// loaded from a map's collision mesh file, and the free functions that place and move bodies
// on it, answer face colours and normals, and turn a mouse position into a walking direction.
#pragma once
#include "field/collision_mesh.h"

extern COLLISION_MESH g_CollisionMesh;

// The collision module's log printer: formats and hands the line to WriteLog. Callers pass
// "Collision: %s: %s", their prefix (ending in ": ") and the message.
void Collision_Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

HRESULT Collision_Load(const char* path);
void Collision_Clear();
// Builds one collision mesh from several files: Add each (placed by the matrix when given),
// then Apply.
HRESULT Collision_Add(const char* path, const D3DXMATRIX* matrix);
HRESULT Collision_Apply();

bool Collision_Place(COLLISION_QUERY* query, const D3DXVECTOR3* position, float radius);
bool Collision_Move(COLLISION_QUERY* query, const D3DXVECTOR3* motion, float radius);
// Ground decals at the query's position from the query's face; the face they started from (the
// nearest one when the query had none) is stored in the query. False on an empty mesh.
bool Collision_DrawShadow(COLLISION_QUERY* query, float yaw, const D3DXVECTOR2* halfSizes, float lift);
bool Collision_DrawShadowFaces(COLLISION_QUERY* query, float yaw, const D3DXVECTOR2* halfSizes, float lift);
D3DCOLORVALUE* Collision_GetFaceColor(D3DCOLORVALUE* out, int32_t face);
bool Collision_SetFaceColor(int32_t face, float r, float g, float b, float a);
D3DXVECTOR3* Collision_GetFaceNormal(D3DXVECTOR3* out, int32_t face);
bool Collision_SetSlopeColor(uint32_t argb);

// The horizontal unit direction, in world space, from the screen projection of position toward
// the screen point (with the device's viewport and the holder's cached view and projection);
// (0, 0, 0) without a device.
D3DXVECTOR3* ScreenToWalkDirection(D3DXVECTOR3* out, const D3DXVECTOR3* position, const POINT* screen);
// COLLISION_MESH::DrawOutline on the global collision mesh.
HRESULT Collision_DrawOutline(D3DTexture** texture, D3DXVECTOR2* offset, float* scale, D3DCOLOR fill, D3DCOLOR line);
