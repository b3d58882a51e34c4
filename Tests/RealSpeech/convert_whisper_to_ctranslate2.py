#!/usr/bin/env python3
"""Writes a Whisper model of the model hub (safetensors weights with its
tokenizer and configuration files) as a CTranslate2 model folder that
faster-whisper loads, filling CTranslate2's own Whisper description from the
weights with numpy, as its Transformers converter does from PyTorch.

    convert_whisper_to_ctranslate2.py <snapshot folder> <output folder>
"""

import itertools
import json
import os
import shutil
import sys

import numpy as np
from ctranslate2.converters import utils
from ctranslate2.specs import common_spec, whisper_spec
from safetensors.numpy import load_file

# Files faster-whisper reads beside the model.
COPIED_FILES = ("tokenizer.json", "preprocessor_config.json")


def read_json(snapshot, name):
    with open(os.path.join(snapshot, name), encoding="utf-8") as file:
        return json.load(file)


class Weights:
    def __init__(self, tensors):
        self.tensors = tensors

    def __call__(self, name):
        return self.tensors[name]

    def optional(self, name):
        return self.tensors.get(name)


def set_linear(spec, weights, prefix):
    spec.weight = weights(prefix + ".weight")
    bias = weights.optional(prefix + ".bias")
    if bias is not None:
        spec.bias = bias


def set_layer_norm(spec, weights, prefix):
    spec.gamma = weights(prefix + ".weight")
    spec.beta = weights(prefix + ".bias")


def set_attention(spec, weights, prefix, self_attention):
    parts = [common_spec.LinearSpec() for _ in range(3)]
    for part, name in zip(parts, ("q_proj", "k_proj", "v_proj")):
        set_linear(part, weights, f"{prefix}.{name}")
    if self_attention:
        utils.fuse_linear(spec.linear[0], parts)
    else:
        utils.fuse_linear(spec.linear[0], parts[:1])
        utils.fuse_linear(spec.linear[1], parts[1:])
    set_linear(spec.linear[-1], weights, f"{prefix}.out_proj")


def set_layer(spec, weights, prefix, cross_attention):
    set_attention(spec.self_attention, weights, prefix + ".self_attn", True)
    set_layer_norm(spec.self_attention.layer_norm, weights, prefix + ".self_attn_layer_norm")
    if cross_attention:
        set_attention(spec.attention, weights, prefix + ".encoder_attn", False)
        set_layer_norm(spec.attention.layer_norm, weights, prefix + ".encoder_attn_layer_norm")
    set_linear(spec.ffn.linear_0, weights, prefix + ".fc1")
    set_linear(spec.ffn.linear_1, weights, prefix + ".fc2")
    set_layer_norm(spec.ffn.layer_norm, weights, prefix + ".final_layer_norm")


def vocabulary(snapshot, size):
    tokens = dict(read_json(snapshot, "vocab.json"))
    added = os.path.join(snapshot, "added_tokens.json")
    if os.path.exists(added):
        tokens.update(read_json(snapshot, "added_tokens.json"))
    ordered = [token for token, _ in sorted(tokens.items(), key=lambda item: item[1])]
    ordered.extend("<|%.2f|>" % (i * 0.02) for i in range(size - len(ordered)))
    return ordered


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    snapshot, output = argv
    config = read_json(snapshot, "config.json")
    generation = read_json(snapshot, "generation_config.json")
    weights = Weights(load_file(os.path.join(snapshot, "model.safetensors")))

    spec = whisper_spec.WhisperSpec(
        config["encoder_layers"],
        config["encoder_attention_heads"],
        config["decoder_layers"],
        config["decoder_attention_heads"],
    )
    encoder = spec.encoder
    for conv in ("conv1", "conv2"):
        set_linear(getattr(encoder, conv), weights, f"model.encoder.{conv}")
    encoder.position_encodings.encodings = weights("model.encoder.embed_positions.weight")
    set_layer_norm(encoder.layer_norm, weights, "model.encoder.layer_norm")
    for index, layer in enumerate(encoder.layer):
        set_layer(layer, weights, f"model.encoder.layers.{index}", False)

    decoder = spec.decoder
    decoder.embeddings.weight = weights("model.decoder.embed_tokens.weight")
    decoder.position_encodings.encodings = weights("model.decoder.embed_positions.weight")
    set_layer_norm(decoder.layer_norm, weights, "model.decoder.layer_norm")
    for index, layer in enumerate(decoder.layer):
        set_layer(layer, weights, f"model.decoder.layers.{index}", True)
    projection = weights.optional("proj_out.weight")
    decoder.projection.weight = (
        projection if projection is not None else weights("model.decoder.embed_tokens.weight")
    )

    spec.register_vocabulary(vocabulary(snapshot, config["vocab_size"]))
    spec.config.suppress_ids = generation.get("suppress_tokens", config.get("suppress_tokens"))
    spec.config.suppress_ids_begin = generation.get(
        "begin_suppress_tokens", config.get("begin_suppress_tokens")
    )
    spec.config.lang_ids = sorted(generation.get("lang_to_id", {}).values())
    heads = generation.get("alignment_heads")
    if heads is None:
        layers, count = config["decoder_layers"], config["decoder_attention_heads"]
        heads = list(itertools.product(range(layers // 2, layers), range(count)))
    spec.config.alignment_heads = [list(head) for head in heads]

    spec.validate()
    spec.optimize(quantization="float16")
    partial = output + ".part"
    shutil.rmtree(partial, ignore_errors=True)
    os.makedirs(partial)
    spec.save(partial)
    for name in COPIED_FILES:
        shutil.copyfile(os.path.join(snapshot, name), os.path.join(partial, name))
    shutil.rmtree(output, ignore_errors=True)
    os.replace(partial, output)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
