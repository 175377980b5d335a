#!/usr/bin/env python3
"""Compares the 4:2:2 frames tavrin-grab streamed with the 4:2:0 frames ffmpeg
decodes from the same file: the same number of frames, and each frame close
to ffmpeg's, where picture row r takes the chroma of row r / 2, as the sink
converts 4:2:0. TOLERANCE is either a number of steps that no luma or chroma
byte may lie further from ffmpeg's, or a bound such as 45dB that each frame's
luma and its chroma must each reach in PSNR (for decoders that round
otherwise, as with 10 bits).
Usage: compare_decoded.py GOT_YUV422P REFERENCE_YUV420P WIDTH HEIGHT TOLERANCE"""
import math
import sys


def psnr(pairs):
    error = sum((a - b) ** 2 for a, b in pairs) / len(pairs)
    return math.inf if error == 0 else 10 * math.log10(255 * 255 / error)


def main():
    got_path, reference_path, width, height, tolerance = sys.argv[1:6]
    width, height = int(width), int(height)
    bound = float(tolerance[:-2]) if tolerance.endswith('dB') else None
    steps = None if bound is not None else int(tolerance)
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
    lowest = math.inf
    for frame in range(frames):
        g = got[frame * got_frame:(frame + 1) * got_frame]
        r = reference[frame * reference_frame:(frame + 1) * reference_frame]
        luma_pairs = list(zip(g[:luma], r[:luma]))
        chroma_pairs = []
        for plane in range(2):
            g_plane = g[luma + plane * luma // 2:]
            r_plane = r[luma + plane * luma // 4:]
            for row in range(height):
                g_row = g_plane[row * half:(row + 1) * half]
                r_row = r_plane[(row // 2) * half:(row // 2 + 1) * half]
                chroma_pairs.extend(zip(g_row, r_row))
        if bound is not None:
            least = min(psnr(luma_pairs), psnr(chroma_pairs))
            lowest = min(lowest, least)
            if least < bound:
                sys.exit(f'frame {frame}: luma {psnr(luma_pairs):.1f} dB, chroma {psnr(chroma_pairs):.1f} dB '
                         f'from ffmpeg\'s, below {bound:g} dB')
            continue
        difference = max(abs(a - b) for a, b in luma_pairs + chroma_pairs)
        worst = max(worst, difference)
        if difference > steps:
            sys.exit(f'frame {frame}: a byte lies {difference} from ffmpeg\'s, more than {steps}')
    if bound is not None:
        print(f'{frames} frames, luma and chroma each at least {lowest:.1f} dB from ffmpeg\'s')
    else:
        print(f'{frames} frames, each byte within {worst} of ffmpeg\'s')


main()
