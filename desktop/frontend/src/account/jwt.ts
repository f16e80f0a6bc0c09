// Reading the claims of the sign-in tokens. They are read, never trusted: the service checks them.

/** The payload of a JSON Web Token read as JSON, or null; `pad` adds the "=" Base64 wants. */
export function jwtPayload(token: string, pad = true): Record<string, unknown> | null {
  const segment = token.split(".")[1];
  if (!segment) return null;
  try {
    let b64 = segment.replace(/-/g, "+").replace(/_/g, "/");
    if (pad) while (b64.length % 4 !== 0) b64 += "=";
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const value: unknown = JSON.parse(new TextDecoder().decode(bytes));
    return value !== null && typeof value === "object" && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

/** The `sub` claim of a token (its payload read without added padding), or null. */
export function tokenSubject(token: string): string | null {
  const sub = jwtPayload(token, false)?.sub;
  return typeof sub === "string" ? sub : null;
}
