// Connecting a source's output pin to the sink's input pin, with a message
// that names the media type when the sink refuses it.
#pragma once

#include <windows.h>
#include <strmif.h>

#include <string>

// "video YUY2 640x480 (16 bits), fixed-size samples of 614400 bytes": the
// parts of a media type the sink judges it by.
std::string DescribeMediaType(const AM_MEDIA_TYPE& type);

// The subtype as text: its FOURCC where it has one ("YUY2"), a known name
// ("RGB24"), else the GUID.
std::string DescribeSubtype(const GUID& subtype);

// True for the results with which a pin refuses a media type in a connection.
bool IsTypeRefusal(HRESULT hr);

// Connects out directly to the sink's pin "Input" with exactly type
// (IFilterGraph::ConnectDirect). error says why on failure.
HRESULT ConnectToSink(IFilterGraph* graph, IPin* out, IBaseFilter* sink,
                      const AM_MEDIA_TYPE& type, std::string& error);
