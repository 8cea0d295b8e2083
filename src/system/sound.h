#pragma once
// The drive hand-over hooks of the sound interface: the sound driver's
// streaming takes the disc drive under the same semaphore as file requests.
// (The Sound and SoundEx classes join them here with the sound work.)

// Takes the drive semaphore without waiting; true when taken.
bool EnterCDVDAccessSection();
// Gives the drive semaphore back; true when released.
bool LeaveCDVDAccessSection();
