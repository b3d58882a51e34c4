#!/usr/bin/env python3
"""Writes a Whisper model of the model hub (safetensors weights with the
tokenizer's vocab.json, config.json and preprocessor_config.json) as one
whisper.cpp model file, with the same layout whisper.cpp's own converters
write: a header of hyperparameters, the mel filters, the byte-level
vocabulary and every tensor under the original checkpoint's names, matrices
as 16-bit floats.

    convert_whisper_to_ggml.py <snapshot folder> <output .bin>
"""

import json
import os
import struct
import sys

import numpy as np
from safetensors.numpy import load_file

GGML_MAGIC = 0x67676D6C

# The hub's names of a layer's parts, as the original checkpoint named them.
LAYER_PARTS = {
    "self_attn.q_proj": "attn.query",
    "self_attn.k_proj": "attn.key",
    "self_attn.v_proj": "attn.value",
    "self_attn.out_proj": "attn.out",
    "self_attn_layer_norm": "attn_ln",
    "encoder_attn.q_proj": "cross_attn.query",
    "encoder_attn.k_proj": "cross_attn.key",
    "encoder_attn.v_proj": "cross_attn.value",
    "encoder_attn.out_proj": "cross_attn.out",
    "encoder_attn_layer_norm": "cross_attn_ln",
    "fc1": "mlp.0",
    "fc2": "mlp.2",
    "final_layer_norm": "mlp_ln",
}

TOP_LEVEL = {
    "encoder.layer_norm.weight": "encoder.ln_post.weight",
    "encoder.layer_norm.bias": "encoder.ln_post.bias",
    "encoder.embed_positions.weight": "encoder.positional_embedding",
    "decoder.layer_norm.weight": "decoder.ln.weight",
    "decoder.layer_norm.bias": "decoder.ln.bias",
    "decoder.embed_positions.weight": "decoder.positional_embedding",
    "decoder.embed_tokens.weight": "decoder.token_embedding.weight",
}

# Kept as 32-bit floats whatever their rank.
FLOAT32_TENSORS = {
    "encoder.conv1.bias",
    "encoder.conv2.bias",
    "encoder.positional_embedding",
    "decoder.positional_embedding",
}


def original_name(hub_name):
    parts = hub_name.split(".")
    if parts[0] == "model":
        parts = parts[1:]
    if len(parts) > 3 and parts[1] == "layers":
        part = ".".join(parts[3:-1])
        return ".".join([parts[0], "blocks", parts[2], LAYER_PARTS[part], parts[-1]])
    name = ".".join(parts)
    return TOP_LEVEL.get(name, name)


def bytes_to_unicode():
    # GPT-2's table of the printable characters byte-level BPE shows bytes as.
    printable = (
        list(range(ord("!"), ord("~") + 1))
        + list(range(ord("¡"), ord("¬") + 1))
        + list(range(ord("®"), ord("ÿ") + 1))
    )
    characters = printable[:]
    extra = 0
    for byte in range(256):
        if byte not in printable:
            printable.append(byte)
            characters.append(256 + extra)
            extra += 1
    return dict(zip(printable, (chr(c) for c in characters)))


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    snapshot, output = argv
    with open(os.path.join(snapshot, "config.json"), encoding="utf-8") as file:
        config = json.load(file)
    with open(os.path.join(snapshot, "preprocessor_config.json"), encoding="utf-8") as file:
        filters = np.array(json.load(file)["mel_filters"], dtype=np.float32)
    with open(os.path.join(snapshot, "vocab.json"), encoding="utf-8") as file:
        vocabulary = json.load(file)
    weights = load_file(os.path.join(snapshot, "model.safetensors"))

    # The hub stores the filters as frequency bins by mel bands; whisper.cpp
    # reads mel bands by frequency bins.
    if filters.shape[0] != config["num_mel_bins"]:
        filters = filters.T
    byte_of = {character: byte for byte, character in bytes_to_unicode().items()}

    partial = output + ".part"
    with open(partial, "wb") as out:
        out.write(
            struct.pack(
                "12i",
                GGML_MAGIC,
                config["vocab_size"],
                config["max_source_positions"],
                config["d_model"],
                config["encoder_attention_heads"],
                config["encoder_layers"],
                config["max_target_positions"],
                config["d_model"],
                config["decoder_attention_heads"],
                config["decoder_layers"],
                config["num_mel_bins"],
                1,
            )
        )
        out.write(struct.pack("2i", *filters.shape))
        out.write(np.ascontiguousarray(filters, dtype="<f4").tobytes())

        out.write(struct.pack("i", len(vocabulary)))
        for token, _ in sorted(vocabulary.items(), key=lambda item: item[1]):
            text = bytes(byte_of[character] for character in token)
            out.write(struct.pack("i", len(text)))
            out.write(text)

        for hub_name, tensor in weights.items():
            if hub_name == "proj_out.weight":
                continue  # tied to the token embedding
            name = original_name(hub_name)
            data = np.squeeze(tensor)
            if name in ("encoder.conv1.bias", "encoder.conv2.bias"):
                data = data.reshape(data.shape[0], 1)
            if data.ndim < 2 or name in FLOAT32_TENSORS:
                data, kind = data.astype("<f4"), 0
            else:
                data, kind = data.astype("<f2"), 1
            encoded = name.encode("utf-8")
            out.write(struct.pack("3i", data.ndim, len(encoded), kind))
            out.write(struct.pack(f"{data.ndim}i", *reversed(data.shape)))
            out.write(encoded)
            out.write(np.ascontiguousarray(data).tobytes())
    os.replace(partial, output)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
