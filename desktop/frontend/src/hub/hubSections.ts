// The hub's sections in navigation order, and which of them need a signed-in user.
export const HUB_SECTIONS = ["profile", "tasks", "agents", "configurations", "themePreview"] as const;
export type HubSection = (typeof HUB_SECTIONS)[number];

const NEEDS_TOKEN: ReadonlySet<HubSection> = new Set(["tasks", "agents"]);

export function shownSections(signedIn: boolean): HubSection[] {
  return HUB_SECTIONS.filter((s) => signedIn || !NEEDS_TOKEN.has(s));
}

/** The section rule: the agents' sections fall back to the profile while nobody is signed in. */
export function allowedSection(section: HubSection, signedIn: boolean): HubSection {
  return !signedIn && NEEDS_TOKEN.has(section) ? "profile" : section;
}
