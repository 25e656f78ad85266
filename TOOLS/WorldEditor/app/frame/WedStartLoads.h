// What the start loads on threads of their own while the main thread builds
// the main window: the GL driver's libraries (the 3D view's canvas would
// load them, the longest single step of the start) and the toolkit's font
// set-up (the first text measured, the form's tree, would wait for it).
#pragma once

// Starts loading Mesa's GLX library and its driver file on a thread (their
// relocations and the driver's compiler's start), when they are installed;
// at most once.  Whatever GL the X server asks for is loaded as before by the
// canvas: this only loads earlier what that finds loaded.
void Zolmark_StartGLDriverLoad();
// Waits until the load started above has ended (at once when none was
// started): before the first GL canvas, which loads the driver itself.
void Zolmark_WaitForGLDriverLoad();

// Starts the toolkit's font set-up (the default font map, which reads the
// font configuration on a thread of its own) without waiting for it.
void Zolmark_StartFontSetUp();
