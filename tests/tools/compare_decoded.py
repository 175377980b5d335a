#!/usr/bin/env python3
"""Compares the 4:2:2 frames tavrin-grab streamed with the 4:2:0 frames ffmpeg
decodes from the same file: the same number of frames, each luma byte and
each chroma byte within TOLERANCE of ffmpeg's, where picture row r takes the
chroma of row r / 2, as the sink converts 4:2:0.
Usage: compare_decoded.py GOT_YUV422P REFERENCE_YUV420P WIDTH HEIGHT TOLERANCE"""
import sys


def main():
    got_path, reference_path, width, height, tolerance = sys.argv[1:6]
    width, height, tolerance = int(width), int(height), int(tolerance)
    got = open(got_path, 'rb').read()
    reference = open(reference_path, 'rb').read()
    luma = width * height
    got_frame = luma * 2
    reference_frame = luma * 3 // 2
    if len(got) % got_frame or len(reference) % reference_frame or not got:
        sys.exit(f'{len(got)} bytes streamed, {len(reference)} decoded by ffmpeg: no whole frames')
    frames = len(got) // got_frame
    if frames != len(reference) // reference_frame:
        sys.exit(f'{frames} frames streamed, {len(reference) // reference_frame} in the file')
    half = width // 2
    worst = 0
    for frame in range(frames):
        g = got[frame * got_frame:(frame + 1) * got_frame]
        r = reference[frame * reference_frame:(frame + 1) * reference_frame]
        pairs = list(zip(g[:luma], r[:luma]))
        for plane in range(2):
            g_plane = g[luma + plane * luma // 2:]
            r_plane = r[luma + plane * luma // 4:]
            for row in range(height):
                g_row = g_plane[row * half:(row + 1) * half]
                r_row = r_plane[(row // 2) * half:(row // 2 + 1) * half]
                pairs.extend(zip(g_row, r_row))
        difference = max(abs(a - b) for a, b in pairs)
        worst = max(worst, difference)
        if difference > tolerance:
            sys.exit(f'frame {frame}: a byte lies {difference} from ffmpeg\'s, more than {tolerance}')
    print(f'{frames} frames, each byte within {worst} of ffmpeg\'s')


main()
