#!/usr/bin/env python3
"""Reference vectors for the bridge's greeting proof, session keys and sealed
frames, computed with Python's hashlib/hmac alone. Run it to regenerate
bridge_vectors.json:  python3 bridge_vectors.py > bridge_vectors.json
"""
import hashlib
import hmac
import json

GREETING_LABEL = b"CORVALE-HI"
OPENING_CHECK_LABEL = b"CVCHECK1"
OPENING_SECRET_LABEL = b"CVSECRT1"
OPENING_TAG = b"CVO3"
SUFFIX_ENC, SUFFIX_MAC, SUFFIX_ID = 0x01, 0x02, 0x03
EA_TO_SERVER, SERVER_TO_EA = 0x45, 0x53


def sha256(*parts):
    h = hashlib.sha256()
    for p in parts:
        h.update(p)
    return h.digest()


def hello_proof(api_key, login, server, platform):
    key = sha256(api_key.encode())
    message = GREETING_LABEL + login.encode() + b"\n" + server.encode() + b"\n" + platform.encode()
    return hmac.new(key, message, hashlib.sha256).hexdigest()


def opening_block(nonce):
    return nonce + sha256(OPENING_CHECK_LABEL, nonce)


def session_keys(block):
    secret = sha256(OPENING_SECRET_LABEL, block[:32])
    seed = sha256(OPENING_TAG, secret, block)
    return {
        "secret": secret,
        "enc": sha256(seed, bytes([SUFFIX_ENC])),
        "mac": sha256(seed, bytes([SUFFIX_MAC])),
        "id": sha256(seed, bytes([SUFFIX_ID]))[:8],
    }


def keystream(keys, direction, seq, n):
    out = b""
    i = 0
    while len(out) < n:
        out += sha256(keys["enc"], bytes([direction]), seq.to_bytes(8, "big"), i.to_bytes(4, "big"))
        i += 1
    return out[:n]


def seal(keys, direction, seq, plaintext):
    cipher = bytes(a ^ b for a, b in zip(plaintext, keystream(keys, direction, seq, len(plaintext))))
    head = keys["id"] + seq.to_bytes(8, "big") + cipher
    tag = hmac.new(keys["mac"], bytes([direction]) + head, hashlib.sha256).digest()[:16]
    return head + tag


def main():
    proofs = [
        ("0123456789abcdef0123456789abcdef", "12345678", "Broker-Demo", "MT5"),
        ("0123456789abcdef0123456789abcdef", "1", "Srv Live 03", "MT4"),
        ("ffffffffffffffffffffffffffffffff", "99999999999999999999", "Ünïcode Server", "MT4"),
        ("", "42", "x", "MT4"),
    ]
    nonces = [bytes(range(32)), bytes([0xA5] * 32), hashlib.sha256(b"third").digest()]
    openings = []
    for nonce in nonces:
        block = opening_block(nonce)
        keys = session_keys(block)
        openings.append({
            "block": block.hex(),
            "secret": keys["secret"].hex(),
            "enc_key": keys["enc"].hex(),
            "mac_key": keys["mac"].hex(),
            "id": keys["id"].hex(),
        })
    keys = session_keys(opening_block(nonces[0]))
    plaintexts = [b"", b"N", b"ok", bytes(range(32)), bytes(range(33)),
                  b"A" + b"REQ_ID=1712345678000001|OK|TICKET=77" * 2]
    frames = []
    for direction, name in ((EA_TO_SERVER, "ea_to_server"), (SERVER_TO_EA, "server_to_ea")):
        for seq, plaintext in zip((0, 1, 2, 0xFFFFFFFFFFFFFFFF, 7, 1 << 40), plaintexts):
            frames.append({
                "direction": name,
                "sequence": str(seq),
                "plaintext": plaintext.hex(),
                "frame": seal(keys, direction, seq, plaintext).hex(),
            })
    print(json.dumps({
        "hello_proofs": [
            {"api_key": k, "login": l, "server": s, "platform": p, "proof": hello_proof(k, l, s, p)}
            for k, l, s, p in proofs
        ],
        "openings": openings,
        "frames": frames,
    }, indent=2, ensure_ascii=False))


if __name__ == "__main__":
    main()
