#pragma once

#include <cstdio>
#include <string>

struct PatchEntry;

// Highest subdivision level the level step passes to evaluate; higher levels
// would overflow the sample counts and are reduced with a warning.
constexpr int MaxSubdivisionLevel = 15;

// Reads the whole scene from an open file into the scene store, evaluates the
// Bezier patches and applies "Ondrix.ini" and the view-size step.
void loadScene(std::FILE* stream);
// The reading part of loadScene: the previous scene released, group lines and
// patch records into the store; nothing is evaluated. Returns the start time
// that finishSceneLoad takes.
long long readSceneRecords(std::FILE* stream);
// Why the last scene file's reading stopped before its end (a record that the
// rest of the file cannot hold, cut short or damaged), as a sentence; "" when
// it read the file to its end. The patches before that record are the scene.
extern std::string readingStopped;
// 1 when a patch record's kind word was read (stored in kind), 0 at the end of
// the file or when a group line ends the reading; handles any group lines first.
int readRecordHeader(std::FILE* stream, int& kind);
// Creates the object of the entry's kind and lets it read its body; false when
// the rest of the file cannot hold that body (the reader has said so).
bool createPatchObject(PatchEntry& entry, std::FILE* stream);
// The words of an open settings file ("Ondrix.ini"): "FlipNormal", "NoDisplayList".
void applySettings(std::FILE* f);
// Next whitespace-separated word of the stream; of a word longer than 4096
// bytes the first 4097 are kept, the rest passed over. False at the end.
bool readWord(std::FILE* stream, std::string& word);
// The group of that name among 1 .. groupCount, created when new; 0 when the
// group tables are full.
int findOrAddGroup(const std::string& name);

// The two ends of every load, shared by the scene-file reader and the importer.
// beginSceneLoad releases the previous scene and prints the first progress line,
// returning the start time; the caller then fills patches 1 .. patchCount.
// finishSceneLoad prints the load line and runs the post-load steps: a fresh
// curvature range, the levels, evaluation, "Ondrix.ini" and the view size.
long long beginSceneLoad();
long long sceneClockMilliseconds();  // the clock of the load line's times
void finishSceneLoad(long long startMilliseconds);
