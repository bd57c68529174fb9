// Saving and loading states while the machine runs, and the state slots.
//
// The input poll runs inside the scanline handler, in the middle of a
// processor slice end; a button there only asks. The machine carries the
// request out once the scanline handler has returned, between two
// processor slices: the point where every state is saved, so that a state
// loaded there resumes exactly.
#pragma once
#include <cstdint>
#include <string>

#include "cpu/z80.h"

enum class StateAction { Save, Load };
// Called when the request has been carried out, with its outcome.
using StateActionDone = void (*)(StateAction action, const char* fileName, bool ok);
void RequestStateAction(StateAction action, const char* fileName, StateActionDone done);
// Drops every request not yet carried out (start-up).
void ForgetStateActions();

// Run by the processor's slice end once the scanline handler has returned
// `sliceRequest`: carries out the requests and returns the request the
// processor loop goes on with (a loaded machine decides whether an
// interrupt is taken).
uint16_t CarryOutStateRequests(uint16_t sliceRequest);
extern int stateRequestCount;  // requests waiting

constexpr int StateSlotCount = 10;
// The slot that the state buttons save to and load from, 0-9.
extern int stateSlot;
// Slot 0 is the state file's own name; slot n adds n before the extension
// of the file name ("GAME.sta" gives "GAME3.sta"), or at its end.
void StateSlotFileName(int slot, char* name, int size);
// The picture saved beside a slot's state file ("GAME3.sta.png"), at half
// size, for the menu's state page.
std::string StateThumbnailName(const char* stateFileName);
// Writes the thumbnail of the picture in frameBuffer; false when it failed.
bool SaveStateThumbnail(const char* stateFileName);
// The buttons' actions: save to or load from the current slot, with an
// on-screen message; choose the previous or next slot.
void SaveStateToSlot();
void LoadStateFromSlot();
void ChangeStateSlot(int step);
