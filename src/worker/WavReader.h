#pragma once

#include <string>
#include <vector>

// Reads a 16 kHz mono 16-bit PCM WAV file into samples in [-1, 1). Fails with
// a message for anything else: the app converts audio before it gets here.
bool readPcm16MonoWav(const std::string &path, std::vector<float> &samples, std::string &error);
