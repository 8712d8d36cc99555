// The decompiler's two commands on the command line: the stand-in host opens
// the image as its database, loads the plug-in, puts the cursor where the
// user asked and presses the menu item.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// quarnix decompile IMAGE (--at ADDRESS | --name NAME) [--out DIR]
// 0 when the function was decompiled, 1 when not or when a file could not be
// written, 2 (before any work) for a usage error, an image that cannot be read
// or an output folder that cannot be created or written.
int RunDecompileCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

// quarnix decompile-all IMAGE [--out DIR]: 0 when the run returned true and
// every file was written; 1 and 2 as for decompile.
int RunDecompileAllCommand(const std::vector<std::string>& arguments, std::FILE* err);

// Opens IMAGE as the database and loads the plug-in, as the commands do: 0
// when both worked, else the command's exit status (after printing why).
int OpenImageForCommand(const char* command, const std::string& image, const std::string& outputFolder,
                        std::FILE* err);
// Unloads the plug-in and closes the database.
void CloseImageAfterCommand();

// The qualified name in a demangled declaration ("Rect::area" in
// "public: virtual int __thiscall Rect::area(void)const "), or the text
// itself when it is a plain name.
std::string QualifiedNameOfDeclaration(const std::string& declaration);
