#pragma once
// The rights mask of a user: one bit per right.

using UserRights = int;
