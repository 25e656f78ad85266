/*
 * Tells surfaces and vertex buffers when their window goes, and supplies a default screen size.
 */
#include "D3DWindow.h"

#include "Direct3DVertexBuffer.h"
#include "DirectDrawSurface.h"

D3DWindow::~D3DWindow()
{
    IDirectDrawSurface7::WindowGone(this);
    IDirect3DVertexBuffer7::WindowGone(this);
}

void D3DWindow::GetScreenSize(int32_t& width, int32_t& height) const
{
    width = 1920;
    height = 1080;
}
