// How much of the attached files goes out with a message. The lazily loaded document readers cut to
// the same limit as the reading that loads them, so the limits stand apart from both.

export const MAX_ATTACHMENTS = 6;
export const FILE_TEXT_LIMIT = 12_000;
export const TOTAL_TEXT_LIMIT = 28_000;
